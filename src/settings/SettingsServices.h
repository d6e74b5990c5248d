#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace vt {

class AppPresence;
struct Endpoints;
class PlayerShortcuts;
class SpotifyAccount;
class FrameClock;
class LoginItemService;
class LiquidGlassSetting;
class NativePlayerAutomation;
class SettingsHost;
class SettingsLaunchAtLogin;
class SettingsPresence;
class UrlOpener;
class Workspace;

// What the settings pages bind to. The model host is required; a page leaves
// out the group of a service it is not given. Null platform pieces mean the
// application's own (the shared automation, the system workspace, the
// desktop URL opener, the application frame clock).
struct SettingsServices {
    SettingsHost* model = nullptr;
    // The application's presence, or a stand-in for it.
    AppPresence* appPresence = nullptr;
    SettingsPresence* presence = nullptr;
    // The login item the General page makes its launch-at-login state from,
    // anew for each page; or a ready state.
    std::shared_ptr<LoginItemService> loginItem;
    SettingsLaunchAtLogin* launchAtLogin = nullptr;
    LiquidGlassSetting* liquidGlass = nullptr;
    NativePlayerAutomation* automation = nullptr;
    Workspace* workspace = nullptr;
    UrlOpener* urlOpener = nullptr;
    FrameClock* frameClock = nullptr;
    // The model's Spotify account; the Integrations page leaves its card's
    // controls out without one.
    SpotifyAccount* spotifyAccount = nullptr;
    PlayerShortcuts* shortcuts = nullptr;
    // The addresses the pages link to; null for the shipped ones.
    const Endpoints* endpoints = nullptr;
    // Opens an installed application from its desktop entry; empty for
    // `gio launch`.
    std::function<void(const QString& desktopEntryPath)> launchApplication;
};

} // namespace vt

#pragma once

namespace vt {

class FrameClock;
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
    SettingsPresence* presence = nullptr;
    SettingsLaunchAtLogin* launchAtLogin = nullptr;
    LiquidGlassSetting* liquidGlass = nullptr;
    NativePlayerAutomation* automation = nullptr;
    Workspace* workspace = nullptr;
    UrlOpener* urlOpener = nullptr;
    FrameClock* frameClock = nullptr;
};

} // namespace vt

#pragma once

#include "appstate/AppPresence.h"
#include "appstate/PlayerShortcuts.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace vt {

class ActivationPolicy;
class Clock;
class LiveServices;
class MenuBarExtra;
class PlayerBackgroundHost;
class PlayerCinemaHost;
class PlayerModelLyricHost;
class PlayerModel;
class PlayerModelMenuHost;
class PlayerOverlayPanel;
class UserDefaults;

// What the application asks of the player when it is reopened (a second
// launch, the taskbar): nothing until the player has first appeared.
class VersetideAppDelegate {
public:
    void setPlayer(PlayerModel* player);
    PlayerModel* player() const;

    // True leaves the reopen to the default (open the player scene); false
    // when the existing panel was shown and raised here.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

private:
    QPointer<QObject> m_player;
};

// The application: the one player model it is given, the one presence and
// one set of shortcuts, the player scene (the floating panel), the settings
// window built on request, and the menu-bar item with the player menu.
class VersetideApp : public QObject {
    Q_OBJECT
public:
    struct Scenes {
        // Opens the settings window, which it makes on the first call and
        // owns, and answers it; without it "Settings…" opens nothing.
        std::function<QWidget*(VersetideApp&)> settings;
        // Opens the settings window beside the player at launch.
        bool settingsAtLaunch = false;
    };

    // `clock` is the model's.
    VersetideApp(PlayerModel& player, UserDefaults& defaults, Clock& clock, ActivationPolicy& policy, Scenes scenes,
                 QObject* parent = nullptr);
    ~VersetideApp() override;

    // The program: one instance per user (a second launch asks the first to
    // reopen and ends, handing over the activation token it was started
    // with), the live engine, the player scene, the event loop.
    static int run(Scenes scenes, bool idlePreviewKey, const QString& activationToken = {});

    // Opens the scenes of a launch: the player, and the settings if asked.
    void launch();

    PlayerModel& player() { return m_player; }
    AppPresence& presence() { return m_presence; }
    PlayerShortcuts& shortcuts() { return m_shortcuts; }
    VersetideAppDelegate& delegate() { return m_delegate; }
    // The live engine's services (the Spotify account among them); none
    // when the model runs on others.
    LiveServices* live() const { return m_live; }
    MenuBarExtra& menuBarExtra() { return *m_menuBarExtra; }
    PlayerOverlayPanel* playerPanel() const;
    QWidget* settingsWindow() const { return m_settings; }

    // "player": the panel, created and handed to the model the first time,
    // shown and raised afterwards. "settings": the settings window, brought
    // to the front with the focus.
    void openWindow(const QString& identifier);
    // Brings the application's shown windows to the front.
    void activate();
    // A second launch or the taskbar asked to reopen: the player comes
    // forward with the focus, on Wayland with the launch's activation token.
    void reopen(const QString& activationToken = {});

private:
    void createPlayerPanel();
    void playerAppeared();
    bool hasVisibleWindows() const;

    PlayerModel& m_player;
    UserDefaults& m_defaults;
    Clock& m_clock;
    ActivationPolicy& m_policy;
    Scenes m_scenes;
    LiveServices* m_live = nullptr;
    AppPresence m_presence;
    PlayerShortcuts m_shortcuts;
    VersetideAppDelegate m_delegate;
    std::unique_ptr<PlayerModelMenuHost> m_menuHost;
    std::unique_ptr<MenuBarExtra> m_menuBarExtra;
    // The player view's hosts live as long as the panel.
    std::unique_ptr<PlayerCinemaHost> m_cinemaHost;
    std::unique_ptr<PlayerBackgroundHost> m_backgroundHost;
    std::unique_ptr<PlayerModelLyricHost> m_lyricHost;
    std::unique_ptr<PlayerOverlayPanel> m_panel;
    QPointer<QWidget> m_settings;
};

} // namespace vt

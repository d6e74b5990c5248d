/*
 * Runs the program and ties the player model to its windows, menus and shortcuts. run() first
 * settles whether this process is the primary instance, and only then builds the live services,
 * the model and the app, starts the model and opens the launch scenes. The menu host, the player
 * view's actions and reopen() all open windows through openWindow(), which creates the panel on
 * the first request and asks the model to show it on later ones. The delegate tells reopen() which
 * of the two is due.
 */
#include "VersetideApp.h"

#include "ApplicationIdentity.h"
#include "MenuBarExtra.h"
#include "PlayerModelMenuHost.h"
#include "PlayerOverlayPanel.h"
#include "PlayerView.h"
#include "SingleInstance.h"

#include "cinema/PlayerBackgroundHost.h"
#include "cinema/PlayerCinemaHost.h"
#include "lyricview/PlayerModelLyricHost.h"

#include "core/Clock.h"
#include "core/Logging.h"
#include "core/UserDefaults.h"
#include "model/EngineServices.h"
#include "model/LiveServices.h"
#include "model/PlayerModel.h"
#include "platform/ActivationPolicy.h"
#include "platform/NetworkMonitor.h"
#include "platform/PowerEvents.h"
#include "platform/WindowSystem.h"

#include <QApplication>

#include <cstdio>

namespace vt {

void VersetideAppDelegate::setPlayer(PlayerModel* player)
{
    m_player = player;
}

PlayerModel* VersetideAppDelegate::player() const
{
    // The cast holds because setPlayer() stores nothing but a PlayerModel. The pointer clears
    // itself when the model is destroyed, so this may answer null.
    return static_cast<PlayerModel*>(m_player.data());
}

bool VersetideAppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    Q_UNUSED(hasVisibleWindows);
    PlayerModel* model = player();
    if (!model || !model->window()) {
        return true;
    }
    model->showPlayer();
    return false;
}

VersetideApp::VersetideApp(PlayerModel& player, UserDefaults& defaults, Clock& clock, ActivationPolicy& policy,
                           Scenes scenes, QObject* parent)
    : QObject(parent), m_player(player), m_defaults(defaults), m_clock(clock), m_policy(policy),
      m_scenes(std::move(scenes)), m_presence(defaults, policy), m_shortcuts(defaults)
{
    PlayerModelMenuHost::Application application;
    application.openWindow = [this](const QString& identifier) { openWindow(identifier); };
    application.activate = [this] { activate(); };
    application.terminate = [] { QCoreApplication::quit(); };
    m_menuHost = std::make_unique<PlayerModelMenuHost>(player, std::move(application));
    m_menuBarExtra = std::make_unique<MenuBarExtra>(m_presence, *m_menuHost);
}

VersetideApp::~VersetideApp()
{
    // The settings scene goes first: its pages read the presence and the shortcuts.
    m_scenes = {};
    // Each object goes before those it was given: the menu-bar item before m_menuHost, which falls
    // with the remaining members, and the panel before the three hosts its view refers to.
    m_menuBarExtra.reset();
    m_panel.reset();
    m_lyricHost.reset();
    m_backgroundHost.reset();
    m_cinemaHost.reset();
}

int VersetideApp::run(Scenes scenes, bool idlePreviewKey, const QString& activationToken)
{
    ApplicationIdentity::apply();
    // Hiding the player or closing the settings never ends the application.
    QApplication::setQuitOnLastWindowClosed(false);

    // Declared ahead of the model and the app, so it is destroyed after them: the name stays taken
    // until both are gone.
    SingleInstance instance;
    const SingleInstance::Claim claim = instance.claim();
    if (claim == SingleInstance::Claim::unavailable) {
        qCWarning(vtShell) << "no session bus name; a second launch will not find this one";
    }
    if (claim == SingleInstance::Claim::secondary) {
        // A second launch ends here, before any service or model exists: with 0 when the first
        // instance answered, with 1 when it did not.
        if (instance.requestReopen(activationToken)) {
            return 0;
        }
        std::fputs("Versetide is already running but did not answer.\n", stderr);
        return 1;
    }

    // The order of these locals matters: they are destroyed in reverse, so the app goes before the
    // model it refers to, and the model before the network, power and live services it was handed.
    LiveServices live;
    const auto power = PowerEvents::system();
    const auto network = NetworkMonitor::system();
    PlayerModel model(engineServices(live), UserDefaults::standard(), Clock::system());
    VersetideApp app(model, UserDefaults::standard(), Clock::system(), ActivationPolicy::application(),
                     std::move(scenes));
    app.m_live = &live;
    connect(&instance, &SingleInstance::reopenRequested, &app, &VersetideApp::reopen);

    StartupOptions options;
    options.arguments = QApplication::arguments();
    options.idlePreviewKey = idlePreviewKey;
    options.power = power.get();
    options.network = network.get();
    model.start(options);
    app.launch();
    return QApplication::exec();
}

void VersetideApp::launch()
{
    // The player comes first, so playerPanel() already answers the panel when the settings
    // function is called.
    openWindow(QStringLiteral("player"));
    if (m_scenes.settingsAtLaunch) {
        openWindow(QStringLiteral("settings"));
    }
}

PlayerOverlayPanel* VersetideApp::playerPanel() const
{
    return m_panel.get();
}

void VersetideApp::openWindow(const QString& identifier)
{
    if (identifier == QLatin1String("player")) {
        if (m_panel) {
            m_player.showPlayer();
            return;
        }
        // Reached once, as m_panel is set from here until destruction; the steps in
        // playerAppeared() therefore follow the panel's creation and are not repeated on later
        // requests.
        createPlayerPanel();
        m_panel->adopt();
        playerAppeared();
    } else if (identifier == QLatin1String("settings")) {
        QWidget* window = m_scenes.settings ? m_scenes.settings(*this) : nullptr;
        if (!window) {
            return;
        }
        // Registers a window only when it is new. m_settings clears itself if the window is
        // destroyed, so one built afterwards differs from it and is registered too.
        if (window != m_settings) {
            m_settings = window;
            m_policy.addWindow(window);
            m_shortcuts.start(&m_player);
        }
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void VersetideApp::createPlayerPanel()
{
    // The hosts are made before the view, which is given references to them.
    m_cinemaHost = std::make_unique<PlayerCinemaHost>(m_player, m_clock);
    m_backgroundHost = std::make_unique<PlayerBackgroundHost>(m_player);
    m_lyricHost = std::make_unique<PlayerModelLyricHost>(m_player, m_clock);
    m_panel = std::make_unique<PlayerOverlayPanel>(m_player, m_defaults);
    CinemaActions::Hooks hooks;
    hooks.openWindow = [this](const QString& identifier) { openWindow(identifier); };
    hooks.activate = [this] { activate(); };
    hooks.terminate = [] { QCoreApplication::quit(); };
    m_panel->setContent(new PlayerView({*m_cinemaHost, *m_backgroundHost, *m_lyricHost, m_clock}, hooks));
    m_policy.addWindow(m_panel.get());
}

void VersetideApp::playerAppeared()
{
    // From here on the delegate can handle a reopen itself; before this it has no player and
    // leaves it to openWindow().
    m_delegate.setPlayer(&m_player);
    m_presence.apply();
    m_shortcuts.start(&m_player);
}

void VersetideApp::activate()
{
    // Either pointer may be null, before the panel exists or while there is no settings window.
    // The settings come last and so end above the player when both are shown; hidden windows stay
    // hidden.
    for (QWidget* window : {static_cast<QWidget*>(m_panel.get()), m_settings.data()}) {
        if (window && window->isVisible()) {
            window->raise();
        }
    }
}

bool VersetideApp::hasVisibleWindows() const
{
    return (m_panel && m_panel->isVisible()) || (m_settings && m_settings->isVisible());
}

void VersetideApp::reopen(const QString& activationToken)
{
    if (m_delegate.applicationShouldHandleReopen(hasVisibleWindows())) {
        openWindow(QStringLiteral("player"));
    }
    activate();
    // A compositor that stacks no window above the focused one (sway) brings
    // forward only the window that takes the focus.
    if (m_panel) {
        // Comes after activate(), which raises the settings last, so that the player is the final
        // window brought forward.
        WindowSystem::bringForward(m_panel->windowHandle(), activationToken);
    }
}

} // namespace vt

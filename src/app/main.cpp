#include "cinema/PlayerBackgroundHost.h"
#include "cinema/PlayerCinemaHost.h"
#include "core/Clock.h"
#include "core/UserDefaults.h"
#include "lyricview/PlayerModelLyricHost.h"
#include "model/EngineServices.h"
#include "model/LiveServices.h"
#include "model/PlayerModel.h"
#include "platform/ActivationPolicy.h"
#include "platform/NetworkMonitor.h"
#include "platform/PowerEvents.h"
#include "platform/UrlOpener.h"
#include "settings/PlayerModelSettingsHost.h"
#include "settings/SettingsScene.h"
#include "shell/AppPresence.h"
#include "shell/PlayerOverlayPanel.h"
#include "shell/PlayerShortcuts.h"
#include "shell/PlayerView.h"
#include "shell/XdgAutostartLoginItem.h"

#include <QApplication>

#include <memory>

// A build for screenshots may start idle: -DVT_IDLE_PREVIEW=1.
#ifndef VT_IDLE_PREVIEW
#define VT_IDLE_PREVIEW 0
#endif

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Versetide"));
    QApplication::setApplicationName(QStringLiteral("Versetide"));
    QApplication::setApplicationVersion(QStringLiteral("1.2"));
    // "Hide widget" hides the only window; the application keeps running.
    QApplication::setQuitOnLastWindowClosed(false);

    vt::LiveServices live;
    const auto power = vt::PowerEvents::system();
    const auto network = vt::NetworkMonitor::system();
    vt::Clock& clock = vt::Clock::system();
    vt::UserDefaults& defaults = vt::UserDefaults::standard();
    vt::PlayerModel model(vt::engineServices(live), defaults, clock);

    vt::PlayerCinemaHost cinemaHost(model, clock);
    vt::PlayerBackgroundHost backgroundHost(model);
    vt::PlayerModelLyricHost lyricHost(model, clock);

    vt::PlayerModelSettingsHost settingsHost(model);
    vt::AppPresence presence(defaults, vt::ActivationPolicy::application());
    vt::PlayerShortcuts shortcuts(defaults);
    const vt::SettingsServices services{
        .model = &settingsHost,
        .appPresence = &presence,
        .loginItem = std::make_shared<vt::XdgAutostartLoginItem>(vt::UrlOpener::system()),
        .automation = &live.automation(),
        .workspace = &live.workspace(),
        .spotifyAccount = &live.account(),
        .shortcuts = &shortcuts,
    };
    // The one settings window: everything that offers Settings opens it here.
    vt::SettingsScene settings(services, &model);

    vt::PlayerOverlayPanel panel(model, defaults);
    vt::CinemaActions::Hooks hooks;
    hooks.settingsAction = [&settings] { settings.open(); };
    hooks.openWindow = [&settings](const QString& identifier) {
        if (identifier == vt::SettingsScene::identifier) {
            settings.open();
        }
    };
    hooks.activate = [&panel] { panel.activateWindow(); };
    hooks.terminate = [] { QApplication::quit(); };
    panel.setContent(new vt::PlayerView({cinemaHost, backgroundHost, lyricHost, clock}, hooks));

    vt::StartupOptions options;
    options.arguments = QApplication::arguments();
    options.idlePreviewKey = VT_IDLE_PREVIEW != 0;
    options.power = power.get();
    options.network = network.get();
    model.start(options);
    panel.adopt();
    // The keyboard shortcuts answer in every window from the player's first showing.
    shortcuts.start(&model);

    // "--settings-page=<page>" opens the settings window on that page.
    const QString pageArgument = QStringLiteral("--settings-page=");
    for (const QString& argument : QApplication::arguments()) {
        const auto page = argument.startsWith(pageArgument)
            ? vt::fromRaw<vt::SettingsPage>(QStringView(argument).mid(pageArgument.size()))
            : std::nullopt;
        if (page) {
            settings.open(*page);
        }
    }

    return QApplication::exec();
}

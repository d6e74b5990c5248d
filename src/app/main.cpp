#include "core/Clock.h"
#include "core/UserDefaults.h"
#include "model/EngineServices.h"
#include "model/LiveServices.h"
#include "model/PlayerModel.h"
#include "platform/NetworkMonitor.h"
#include "platform/PowerEvents.h"
#include "platform/ActivationPolicy.h"
#include "platform/UrlOpener.h"
#include "settings/PlayerModelSettingsHost.h"
#include "settings/SettingsScene.h"
#include "shell/AppPresence.h"
#include "shell/PlayerShortcuts.h"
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
    QApplication::setQuitOnLastWindowClosed(false);

    vt::LiveServices live;
    const auto power = vt::PowerEvents::system();
    const auto network = vt::NetworkMonitor::system();
    vt::PlayerModel model(vt::engineServices(live), vt::UserDefaults::standard(), vt::Clock::system());

    vt::StartupOptions options;
    options.arguments = QApplication::arguments();
    options.idlePreviewKey = VT_IDLE_PREVIEW != 0;
    options.power = power.get();
    options.network = network.get();
    model.start(options);

    vt::PlayerModelSettingsHost settingsHost(model);
    vt::AppPresence presence(vt::UserDefaults::standard(), vt::ActivationPolicy::application());
    vt::PlayerShortcuts shortcuts(vt::UserDefaults::standard());
    const vt::SettingsServices services{
        .model = &settingsHost,
        .appPresence = &presence,
        .loginItem = std::make_shared<vt::XdgAutostartLoginItem>(vt::UrlOpener::system()),
        .automation = &live.automation(),
        .workspace = &live.workspace(),
        .spotifyAccount = &live.account(),
        .shortcuts = &shortcuts,
    };
    // The one settings window; the tray and the player open it through open().
    vt::SettingsScene settings(services, &model);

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

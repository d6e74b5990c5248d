#include "model/LiveServices.h"
#include "platform/QtPlatformChoice.h"
#include "platform/UrlOpener.h"
#include "settings/PlayerModelSettingsHost.h"
#include "settings/SettingsScene.h"
#include "shell/PlayerOverlayPanel.h"
#include "shell/VersetideApp.h"
#include "shell/XdgAutostartLoginItem.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QStringList>

#include <memory>
#include <utility>

// A build for screenshots may start idle: -DVT_IDLE_PREVIEW=1.
#ifndef VT_IDLE_PREVIEW
#define VT_IDLE_PREVIEW 0
#endif

namespace {

// "--settings-page=<page>" opens the settings window on that page at launch.
std::optional<vt::SettingsPage> launchSettingsPage()
{
    const QString prefix = QStringLiteral("--settings-page=");
    for (const QString& argument : QApplication::arguments()) {
        if (argument.startsWith(prefix)) {
            if (const auto page = vt::fromRaw<vt::SettingsPage>(QStringView(argument).mid(prefix.size()))) {
                return page;
            }
        }
    }
    return std::nullopt;
}

// The one settings scene, made on the first request for the window.
struct Settings {
    std::unique_ptr<vt::PlayerModelSettingsHost> host;
    std::unique_ptr<vt::SettingsScene> scene;
    std::optional<vt::SettingsPage> firstPage;

    QWidget* open(vt::VersetideApp& app)
    {
        if (!scene) {
            host = std::make_unique<vt::PlayerModelSettingsHost>(app.player());
            const vt::SettingsServices services{
                .model = host.get(),
                .appPresence = &app.presence(),
                .loginItem = std::make_shared<vt::XdgAutostartLoginItem>(vt::UrlOpener::system()),
                .automation = app.live() ? &app.live()->automation() : nullptr,
                .workspace = app.live() ? &app.live()->workspace() : nullptr,
                .spotifyAccount = app.live() ? &app.live()->account() : nullptr,
                .shortcuts = &app.shortcuts(),
            };
            scene = std::make_unique<vt::SettingsScene>(services, &app.player());
        }
        scene->open(std::exchange(firstPage, std::nullopt), app.playerPanel());
        return scene->window();
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Before the application object: it loads the platform.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const auto platform = vt::QtPlatformChoice::choose(QProcessEnvironment::systemEnvironment(), arguments);
    platform.apply();
    // The token this launch was started with, kept before Qt's Wayland
    // platform can spend it: a second launch hands it to the first.
    const QString activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    QApplication application(argc, argv);
    platform.release();
    auto settings = std::make_shared<Settings>();
    settings->firstPage = launchSettingsPage();
    vt::VersetideApp::Scenes scenes;
    scenes.settingsAtLaunch = settings->firstPage.has_value();
    // The scene lives in the application, which ends it before the model.
    scenes.settings = [settings = std::move(settings)](vt::VersetideApp& app) { return settings->open(app); };
    return vt::VersetideApp::run(std::move(scenes), VT_IDLE_PREVIEW != 0, activationToken);
}

#include "platform/UrlOpener.h"
#include "settings/PlayerModelSettingsHost.h"
#include "settings/SettingsPageHost.h"
#include "shell/VersetideApp.h"
#include "shell/XdgAutostartLoginItem.h"

#include <QApplication>

#include <memory>

// A build for screenshots may start idle: -DVT_IDLE_PREVIEW=1.
#ifndef VT_IDLE_PREVIEW
#define VT_IDLE_PREVIEW 0
#endif

namespace {

// Until the settings window has its sidebar, "--settings-page=general" or
// "--settings-page=player" opens that page at launch; "Settings…" opens the
// General page.
std::optional<vt::SettingsPage> launchSettingsPage()
{
    const QString prefix = QStringLiteral("--settings-page=");
    for (const QString& argument : QApplication::arguments()) {
        if (argument.startsWith(prefix)) {
            const auto page = vt::fromRaw<vt::SettingsPage>(QStringView(argument).mid(prefix.size()));
            if (page && vt::SettingsPageHost::canShow(*page)) {
                return page;
            }
        }
    }
    return std::nullopt;
}

// The settings window, made on its first opening.
struct SettingsScene {
    std::unique_ptr<vt::PlayerModelSettingsHost> host;
    std::unique_ptr<vt::SettingsPageHost> window;

    QWidget* open(vt::VersetideApp& app, vt::SettingsPage page)
    {
        if (!window) {
            host = std::make_unique<vt::PlayerModelSettingsHost>(app.player());
            const vt::SettingsServices services{
                .model = host.get(),
                .appPresence = &app.presence(),
                .loginItem = std::make_shared<vt::XdgAutostartLoginItem>(vt::UrlOpener::system()),
            };
            window = std::make_unique<vt::SettingsPageHost>(services);
            window->showPage(page);
        }
        return window.get();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const auto page = launchSettingsPage();
    vt::VersetideApp::Scenes scenes;
    scenes.settings = [page, scene = std::make_shared<SettingsScene>()](vt::VersetideApp& app) {
        return scene->open(app, page.value_or(vt::SettingsPage::general));
    };
    scenes.settingsAtLaunch = page.has_value();
    return vt::VersetideApp::run(std::move(scenes), VT_IDLE_PREVIEW != 0);
}

#pragma once

#include "settings/PlayerModelSettingsHost.h"
#include "settings/SettingsScene.h"

#include "model/ModelHarness.h"
#include "platform/ActivationPolicy.h"
#include "shell/VersetideApp.h"

#include <memory>

namespace vt::test {

// The application over a test model, with its settings scene made as the
// application makes it, on the first request for the window.
class PreviewSettingsApp {
public:
    ModelHarness harness;
    std::unique_ptr<PlayerModel> model = harness.make();
    std::unique_ptr<PlayerModelSettingsHost> host;
    std::unique_ptr<SettingsScene> scene;
    // The General page's login item, when a test sets one before the
    // window is first opened; without it the page has no startup group.
    std::shared_ptr<LoginItemService> loginItem;
    VersetideApp app{*model, harness.temp.defaults(), harness.clock, ActivationPolicy::application(), scenes()};

private:
    VersetideApp::Scenes scenes()
    {
        VersetideApp::Scenes made;
        made.settings = [this](VersetideApp& app) -> QWidget* {
            if (!scene) {
                host = std::make_unique<PlayerModelSettingsHost>(app.player());
                scene = std::make_unique<SettingsScene>(SettingsServices{.model = host.get(),
                                                                         .appPresence = &app.presence(),
                                                                         .loginItem = loginItem,
                                                                         .shortcuts = &app.shortcuts()},
                                                        &app.player());
            }
            scene->open(std::nullopt, app.playerPanel());
            return scene->window();
        };
        return made;
    }
};

} // namespace vt::test

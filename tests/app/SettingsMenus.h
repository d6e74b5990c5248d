#pragma once

// Header only: it uses the settings and the shell, which only the tests of
// the two wired together link.

#include "cinema/CinemaActions.h"
#include "model/PlayerModel.h"
#include "settings/SettingsScene.h"
#include "shell/PlayerMenu.h"
#include "shell/PlayerModelMenuHost.h"

#include "support/FakeCinemaHost.h"
#include "support/ManualClock.h"

#include <QMenu>

namespace vt::test {

// The two menus that offer Settings, wired to a scene as the application
// wires them: the tray's menu and the player's actions menu.
class SettingsMenus {
public:
    SettingsMenus(SettingsScene& scene, UserDefaults& defaults)
        : m_player(PlayerServices{}, defaults, m_clock), m_trayHost(m_player, {.openWindow = opener(scene)}),
          tray(m_trayHost)
    {
        hooks.settingsAction = [&scene] { scene.open(); };
        hooks.openWindow = opener(scene);
        CinemaActions::populate(playerActions, m_cinema, hooks);
    }

    // Fills the player's menu again, after a change of the hooks.
    void repopulate() { CinemaActions::populate(playerActions, m_cinema, hooks); }

    static QAction* find(QMenu& menu, const QString& text)
    {
        for (QAction* action : menu.actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }

private:
    static std::function<void(const QString&)> opener(SettingsScene& scene)
    {
        return [&scene](const QString& identifier) {
            if (identifier == SettingsScene::identifier) {
                scene.open();
            }
        };
    }

    ManualClock m_clock;
    PlayerModel m_player;
    PlayerModelMenuHost m_trayHost;
    FakeCinemaHost m_cinema;

public:
    PlayerMenu tray;
    CinemaActions::Hooks hooks;
    QMenu playerActions;
};

} // namespace vt::test

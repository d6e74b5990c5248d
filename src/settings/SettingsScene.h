#pragma once

#include "PlayerSettings.h"
#include "SettingsPage.h"
#include "SettingsServices.h"

#include "appstate/PlayerShortcutAction.h"

#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace vt {

class Accessibility;
class PlayerModel;

// The settings window of the application: one window, made on the first
// request and reused, with the menu bar that carries "Settings…" and the
// "Playback" and "Player" menus. Their items show the user's shortcuts (the
// shortcut monitor is what answers the keys; the menus only show them), are
// rebuilt on every change of the bindings, and show none while a shortcut is
// being recorded.
class SettingsScene : public QObject {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("settings");
    using Perform = std::function<void(PlayerShortcutAction)>;

    // `player` runs the menus' actions and the shortcut monitor; `perform`
    // replaces the former (tests).
    SettingsScene(const SettingsServices& services, PlayerModel* player, Perform perform = {},
                  Accessibility* accessibility = nullptr, QObject* parent = nullptr);
    ~SettingsScene() override;

    // Opens the window (making it on first use), on `page` when one is
    // given, and brings it to the front, where it stays over the player;
    // starts the shortcut monitor. A window shown anew starts over on
    // General (or `page`) with an empty search, centred on the screen of
    // `player` when one is given.
    void open(std::optional<SettingsPage> page = std::nullopt, const QWidget* player = nullptr);

    PlayerSettings* window() const { return m_window; }
    QMenuBar* menuBar() const { return m_menuBar; }
    QMenu* playbackMenu() const { return m_playback; }
    QMenu* playerMenu() const { return m_player; }

    // The menus' actions for the current bindings.
    void rebuildMenus();

private:
    void build();
    void centreOn(const QWidget* player);
    void fill(QMenu* menu, std::initializer_list<PlayerShortcutAction> actions);

    SettingsServices m_services;
    QPointer<PlayerModel> m_playerModel;
    Perform m_perform;
    Accessibility* m_accessibility;
    QPointer<PlayerSettings> m_window;
    // Children of the window: gone with it.
    QPointer<QMenuBar> m_menuBar;
    QPointer<QMenu> m_playback;
    QPointer<QMenu> m_player;
};

} // namespace vt

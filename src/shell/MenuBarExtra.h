#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

namespace vt {

class AppPresence;
class PlayerMenu;
class PlayerMenuHost;

// The menu-bar item: a tray icon with the logo and the tooltip "Versetide",
// present as the presence says, whose menu is the player menu. A click opens
// the menu as well as the context-menu button does, as a menu-bar item would.
class MenuBarExtra : public QObject {
    Q_OBJECT
public:
    static inline const QString toolTipText = QStringLiteral("Versetide");

    MenuBarExtra(AppPresence& presence, PlayerMenuHost& host, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    QSystemTrayIcon& icon() { return m_icon; }
    PlayerMenu& menu() { return *m_menu; }
    // Whether the item is inserted (the presence allows it).
    bool isInserted() const { return m_icon.isVisible(); }

private:
    void follow();
    void activated(QSystemTrayIcon::ActivationReason reason);

    AppPresence& m_presence;
    std::unique_ptr<PlayerMenu> m_menu;
    QSystemTrayIcon m_icon;
};

} // namespace vt

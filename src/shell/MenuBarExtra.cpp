#include "MenuBarExtra.h"

#include "ApplicationIcon.h"
#include "PlayerMenu.h"

#include "appstate/AppPresence.h"
#include "core/AppBrand.h"
#include "core/PlatformWording.h"

#include <QCursor>

namespace vt {

namespace {

QIcon trayImage()
{
    // The menu bar tints its template image to fit; a Linux panel shows an
    // icon as drawn, over a dark panel as often as a light one.
    if constexpr (PlatformWording::macWording) {
        return AppBrand::menuBarImage();
    }
    return ApplicationIcon::trayIcon();
}

} // namespace

MenuBarExtra::MenuBarExtra(AppPresence& presence, PlayerMenuHost& host, QObject* parent)
    : QObject(parent), m_presence(presence), m_menu(std::make_unique<PlayerMenu>(host))
{
    m_icon.setIcon(trayImage());
    m_icon.setToolTip(toolTipText);
    m_icon.setContextMenu(m_menu.get());
    connect(&m_icon, &QSystemTrayIcon::activated, this, &MenuBarExtra::activated);
    connect(&presence, &AppPresence::locationChanged, this, &MenuBarExtra::follow);
    follow();
}

MenuBarExtra::~MenuBarExtra()
{
    m_icon.hide();
    m_icon.setContextMenu(nullptr);
}

void MenuBarExtra::follow()
{
    m_icon.setVisible(m_presence.menuBarInserted());
}

void MenuBarExtra::activated(QSystemTrayIcon::ActivationReason reason)
{
    // The context-menu button opens the menu on its own; a plain click
    // opens it here. A tray that shows menus itself gets the exported menu.
    if (reason == QSystemTrayIcon::Trigger && !m_menu->isVisible()) {
        m_menu->popup(QCursor::pos());
    }
}

} // namespace vt

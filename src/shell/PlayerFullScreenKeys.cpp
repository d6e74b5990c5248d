#include "PlayerFullScreenKeys.h"

#include "cinema/CinemaActions.h"
#include "platform/PlayerWindow.h"

#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace vt {

PlayerFullScreenKeys::PlayerFullScreenKeys(QWidget* player, PlayerWindow& window, QObject* parent)
    : QObject(parent), m_player(player), m_window(window)
{
    if (m_player) {
        m_player->installEventFilter(this);
    }
    watchWindow();
}

void PlayerFullScreenKeys::watchWindow()
{
    // The native window comes with the first show. Its copy of a key press
    // comes before the focused widget's, so no control of the player can
    // take the key first.
    QWindow* handle = m_player ? m_player->windowHandle() : nullptr;
    if (handle == m_handle) {
        return;
    }
    if (m_handle) {
        m_handle->removeEventFilter(this);
    }
    m_handle = handle;
    if (m_handle) {
        m_handle->installEventFilter(this);
    }
}

bool PlayerFullScreenKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_player) {
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) {
            watchWindow();
        }
        return false;
    }
    if (watched != m_handle) {
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        m_repeats.clear();
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
        return false;
    }
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyRelease) {
        m_repeats.release(key.nativeScanCode(), key.timestamp(), key.isAutoRepeat());
        return false;
    }
    // A held key toggles once: its repeats pass on.
    if (!m_repeats.press(key.nativeScanCode(), key.timestamp(), key.isAutoRepeat())
        || key.modifiers() != Qt::NoModifier) {
        return false;
    }
    const bool toggle = key.key() == CinemaActions::fullScreenKey;
    const bool leave = key.key() == Qt::Key_Escape && m_window.isFullScreen();
    if (!toggle && !leave) {
        return false;
    }
    CinemaActions::toggleFullScreen(m_window);
    return true;
}

} // namespace vt

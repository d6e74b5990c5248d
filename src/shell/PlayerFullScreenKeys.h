#pragma once

#include "platform/X11KeyRepeat.h"

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace vt {

class PlayerWindow;

// The full-screen keys of a Linux desktop while the player window has the
// keyboard: F11 enters full screen and leaves it, Escape leaves it. Both act
// as the actions menu's item does. Every other key, Escape outside full
// screen, and what the application's own filters take first (a shortcut
// being recorded, an open menu) pass on untouched. A held key acts once.
class PlayerFullScreenKeys : public QObject {
    Q_OBJECT
public:
    PlayerFullScreenKeys(QWidget* player, PlayerWindow& window, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();

    QPointer<QWidget> m_player;
    PlayerWindow& m_window;
    QPointer<QWindow> m_handle;
    X11KeyRepeat m_repeats;
};

} // namespace vt

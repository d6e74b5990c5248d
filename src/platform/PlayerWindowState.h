#pragma once

#include "PlayerWindow.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace vt {

// The floating player window as the application keeps it: pinned above other
// windows or not, hidden while nothing plays, and whether it can be seen at
// all. The window itself is handed over by the shell and not owned; without
// one every rule does nothing.
class PlayerWindowState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    PlayerWindow* window() const { return m_window; }
    void setWindow(PlayerWindow* window);

    bool pinned() const { return m_pinned; }
    // Takes the value only; applyPin() puts it on the window.
    void setPinned(bool value);
    bool widgetVisible() const { return m_widgetVisible; }
    bool isResizingPlayer() const { return m_isResizingPlayer; }
    void setIsResizingPlayer(bool value);
    // The window is in full screen, as its host tells when it enters and
    // leaves it.
    bool fullScreen() const { return m_fullScreen; }
    void setFullScreen(bool value);
    bool automaticallyHidden() const { return m_automaticallyHidden; }
    bool manuallyShowingInactive() const { return m_manuallyShowingInactive; }

    // The level and behaviours of a pinned or unpinned window; a window in
    // full screen keeps its own.
    void applyPin(bool showInFullScreenSpaces);
    // Reads again whether the window can really be seen.
    void refreshRenderVisibility();
    // Hides the window while no song is known, when asked to, and brings it
    // back once one is.
    void updateVisibility(bool hasSong, bool hideWhenInactive);
    // The user asked for the player: it stays shown even without a song.
    void showPlayer(bool hasSong);
    // The hiding rule changed: a manual showing no longer holds.
    void forgetManualShowing() { m_manuallyShowingInactive = false; }

signals:
    void windowChanged();
    void pinnedChanged();
    void widgetVisibleChanged();
    void isResizingPlayerChanged();
    void fullScreenChanged();

private:
    QPointer<PlayerWindow> m_window;
    QList<QMetaObject::Connection> m_windowObservers;
    bool m_pinned = true;
    bool m_widgetVisible = true;
    bool m_isResizingPlayer = false;
    bool m_fullScreen = false;
    bool m_automaticallyHidden = false;
    bool m_manuallyShowingInactive = false;
};

} // namespace vt

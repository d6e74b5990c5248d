/*
 * Keeps the flags of a borrowed window and turns them into calls on it. The window's own signals
 * lead back into refreshRenderVisibility(), which folds three facts into one visible flag, while
 * applyPin(), updateVisibility() and showPlayer() act only when called. Two flags record why the
 * window is hidden or shown, so that automatic hiding undoes only its own work.
 */
#include "PlayerWindowState.h"

namespace vt {

void PlayerWindowState::setWindow(PlayerWindow* window)
{
    if (window == m_window) {
        return;
    }
    // The old window may live on, and its signals would otherwise keep triggering refreshes for
    // the new one.
    for (const auto& connection : std::as_const(m_windowObservers)) {
        disconnect(connection);
    }
    m_windowObservers.clear();
    m_window = window;
    emit windowChanged();
    if (window) {
        m_windowObservers = {
            connect(window, &PlayerWindow::exposureChanged, this, &PlayerWindowState::refreshRenderVisibility),
            connect(window, &PlayerWindow::miniaturized, this, &PlayerWindowState::refreshRenderVisibility),
            connect(window, &PlayerWindow::deminiaturized, this, &PlayerWindowState::refreshRenderVisibility),
        };
    }
    refreshRenderVisibility();
}

void PlayerWindowState::setPinned(bool value)
{
    // The signal goes out even for an equal value, as in the next two setters; only
    // widgetVisibleChanged is held back until the value differs.
    m_pinned = value;
    emit pinnedChanged();
}

void PlayerWindowState::setIsResizingPlayer(bool value)
{
    m_isResizingPlayer = value;
    emit isResizingPlayerChanged();
}

void PlayerWindowState::setFullScreen(bool value)
{
    m_fullScreen = value;
    emit fullScreenChanged();
}

void PlayerWindowState::applyPin(bool showInFullScreenSpaces)
{
    if (!m_window || m_window->isFullScreen()) {
        return;
    }
    if (m_window->isPanel()) {
        // This has to precede setLevel(): in WidgetPlayerWindow it resets the level too, and the
        // later call wins.
        m_window->setFloatingPanel(m_pinned);
    }
    if (m_pinned && showInFullScreenSpaces) {
        m_window->setLevel(PlayerWindow::floatingLevel);
        m_window->setCollectionBehavior(PlayerWindow::canJoinAllSpaces | PlayerWindow::fullScreenAuxiliary
                                        | PlayerWindow::canJoinAllApplications);
    } else if (m_pinned) {
        m_window->setLevel(PlayerWindow::floatingLevel);
        m_window->setCollectionBehavior(PlayerWindow::canJoinAllSpaces | PlayerWindow::fullScreenPrimary);
    } else {
        m_window->setLevel(PlayerWindow::normalLevel);
        m_window->setCollectionBehavior(PlayerWindow::managed | PlayerWindow::fullScreenPrimary);
    }
}

void PlayerWindowState::refreshRenderVisibility()
{
    // Without a window the last visible value stands, so handing over null does not report the
    // player as unseen.
    if (!m_window) {
        return;
    }
    const bool visible = m_window->isVisible() && !m_window->isMiniaturized() && m_window->isExposed();
    if (visible != m_widgetVisible) {
        m_widgetVisible = visible;
        emit widgetVisibleChanged();
    }
}

void PlayerWindowState::updateVisibility(bool hasSong, bool hideWhenInactive)
{
    if (!m_window) {
        return;
    }
    if (hasSong) {
        m_manuallyShowingInactive = false;
    }
    if (hideWhenInactive && !hasSong && !m_manuallyShowingInactive) {
        // Only a window that was visible is marked, so one the user had already closed is not
        // brought back by the next song.
        if (!m_window->isFullScreen() && m_window->isVisible()) {
            // Marked before the hide, because WidgetPlayerWindow signals the change while
            // orderOut() still runs and listeners may read the flag.
            m_automaticallyHidden = true;
            m_window->orderOut();
        }
    } else if (m_automaticallyHidden) {
        m_automaticallyHidden = false;
        m_window->orderFront();
    }
}

void PlayerWindowState::showPlayer(bool hasSong)
{
    // With no song this makes updateVisibility() skip its hiding branch, until a song arrives and
    // clears it.
    m_manuallyShowingInactive = !hasSong;
    m_automaticallyHidden = false;
    if (m_window) {
        m_window->deminiaturize();
        m_window->makeKeyAndOrderFront();
    }
}

} // namespace vt

// The floating player window as the model sees it: pinning, hiding while
// nothing plays, whether it can be seen at all, and the playing application.

#include "PlayerModel.h"

#include "platform/PlayerIdentity.h"

#include <algorithm>

namespace vt {

void PlayerModel::setWindow(PlayerWindow* window)
{
    if (window == m_window) {
        return;
    }
    for (const auto& connection : std::as_const(m_windowObservers)) {
        disconnect(connection);
    }
    m_windowObservers.clear();
    m_window = window;
    emit windowChanged();
    if (window) {
        m_windowObservers = {
            connect(window, &PlayerWindow::exposureChanged, this, &PlayerModel::refreshRenderVisibility),
            connect(window, &PlayerWindow::miniaturized, this, &PlayerModel::refreshRenderVisibility),
            connect(window, &PlayerWindow::deminiaturized, this, &PlayerModel::refreshRenderVisibility),
        };
    }
    refreshRenderVisibility();
}

void PlayerModel::applyPin()
{
    if (!m_window || m_window->isFullScreen()) {
        return;
    }
    if (m_window->isPanel()) {
        m_window->setFloatingPanel(m_pinned);
    }
    if (m_pinned && m_settings.showInFullScreenSpaces) {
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

void PlayerModel::refreshRenderVisibility()
{
    if (!m_window) {
        return;
    }
    const bool visible = m_window->isVisible() && !m_window->isMiniaturized() && m_window->isExposed();
    if (visible != m_widgetVisible) {
        m_widgetVisible = visible;
        emit widgetVisibleChanged();
    }
}

void PlayerModel::updateWindowVisibility()
{
    if (!m_window) {
        return;
    }
    if (m_snapshot) {
        m_manuallyShowingInactive = false;
    }
    if (m_settings.hideWhenInactive && !m_snapshot && !m_manuallyShowingInactive) {
        if (!m_window->isFullScreen() && m_window->isVisible()) {
            m_automaticallyHidden = true;
            m_window->orderOut();
        }
    } else if (m_automaticallyHidden) {
        m_automaticallyHidden = false;
        m_window->orderFront();
    }
}

void PlayerModel::showPlayer()
{
    m_manuallyShowingInactive = !m_snapshot.has_value();
    m_automaticallyHidden = false;
    if (m_window) {
        m_window->deminiaturize();
        m_window->makeKeyAndOrderFront();
    }
}

void PlayerModel::cycleWidgetMode()
{
    const auto modes = allCases<PlayerLayoutMode>();
    const auto current = std::find(modes.begin(), modes.end(), effectiveLayoutMode());
    const auto next = current == modes.end() || current + 1 == modes.end() ? modes.begin() : current + 1;
    selectLayout(*next);
}

std::optional<QUrl> PlayerModel::playingApplicationURL() const
{
    if (!m_snapshot) {
        return std::nullopt;
    }
    const MusicSnapshot& report = *m_snapshot;
    std::optional<QString> bundle;
    std::optional<MediaRemoteArtworkAdapter::MatchedApplication> matched;
    if (report.source == PlaybackSource::system && m_services.matchedApplication) {
        matched = m_services.matchedApplication();
    }
    if (report.sourceBundleIdentifier == PlayerIdentity::spotifastMark) {
        bundle = PlayerIdentity::spotifastApplication;
    } else if (matched && matched->title == report.title && matched->artist == report.artist) {
        bundle = matched->bundleIdentifier;
    } else if (report.sourceBundleIdentifier) {
        bundle = report.sourceBundleIdentifier;
    } else if (report.source == PlaybackSource::appleMusic) {
        bundle = PlayerIdentity::music;
    } else if (report.source == PlaybackSource::spotify) {
        bundle = PlayerIdentity::spotify;
    }
    if (!bundle || !m_services.applicationURL) {
        return std::nullopt;
    }
    return m_services.applicationURL(*bundle);
}

bool CinemaWindowSizing::usesFullArtwork(QSizeF size, const PlayerModel& model)
{
    return usesFullArtwork(size, model.cinemaWindowZoomed(),
                           model.presentation() == PlaybackPresentation::loadingLyrics(), !model.lyrics().lines.isEmpty());
}

bool CinemaWindowSizing::usesFullArtwork(QSizeF size, bool zoomed, bool loadingLyrics, bool hasLyricLines)
{
    if (zoomed) {
        return false;
    }
    if (size.width() < 300 || size.height() < 260) {
        return true;
    }
    if (loadingLyrics || hasLyricLines) {
        return false;
    }
    return std::max(size.width(), size.height()) <= 440;
}

} // namespace vt

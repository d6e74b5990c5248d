// The floating player window as the model sees it: its rules applied with the
// model's song and preferences, the layout cycle and the playing application.

#include "PlayerModel.h"

#include "platform/PlayerIdentity.h"

#include <algorithm>

namespace vt {

void PlayerModel::setWindow(PlayerWindow* window)
{
    m_windowState.setWindow(window);
}

void PlayerModel::applyPin()
{
    m_windowState.applyPin(settings().showInFullScreenSpaces);
}

void PlayerModel::refreshRenderVisibility()
{
    m_windowState.refreshRenderVisibility();
}

void PlayerModel::updateWindowVisibility()
{
    // Every pass calls this after storing the snapshot, which is how the window learns that a song
    // has come or gone.
    m_windowState.updateVisibility(m_snapshot.has_value(), settings().hideWhenInactive);
}

void PlayerModel::showPlayer()
{
    m_windowState.showPlayer(m_snapshot.has_value());
}

// Steps to the next layout and wraps from the last to the first. An effective mode that is not in
// the list also leads to the first, so the iterator is never advanced past the end.
void PlayerModel::cycleWidgetMode()
{
    const auto modes = allCases<PlayerLayoutMode>();
    const auto current = std::find(modes.begin(), modes.end(), effectiveLayoutMode());
    const auto next = current == modes.end() || current + 1 == modes.end() ? modes.begin() : current + 1;
    selectLayout(*next);
}

// Finds the application behind the song, from the most specific evidence to the plainest:
// Spotifast's mark, the adapter's match, the report's own bundle identifier, and last the kind of
// source.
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
        // The mark only labels the report, so it is swapped for the application's real identifier
        // before the lookup.
        bundle = PlayerIdentity::spotifastApplication;
    } else if (matched && matched->title == report.title && matched->artist == report.artist) {
        // The match is the adapter's last one and may belong to an earlier song, so title and
        // artist must both agree.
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
                           model.presentation() == PlaybackPresentation::loadingLyrics(),
                           !model.lyrics().lines.isEmpty());
}

// The order of the tests decides. A 280 by 400 window shows full artwork even with lyrics, because
// it is too narrow. At 400 by 400 it does so only without lyrics and when none are loading. At 500
// by 300 the longer side exceeds 440, so it does not.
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

// The refresh pass: which players are read for the user's choice, and how
// the one report it settles on becomes the model's published state.

#include "PlayerModel.h"
#include "PlayerReadPass.h"
#include "TrackArtworkLoad.h"

#include "core/AppBrand.h"
#include "core/Logging.h"

namespace vt {

namespace {

const QString noActiveSong = QStringLiteral("No active song");

// Clears `refreshing` on every way out of a pass, while the model lives.
struct RefreshingScope {
    // The flag is a member of the model, so the pointer to it is valid only while this QPointer is
    // set.
    QPointer<PlayerModel> model;
    bool* flag;
    ~RefreshingScope()
    {
        if (model) {
            *flag = false;
        }
    }
};

} // namespace

QCoro::Task<void> PlayerModel::refresh()
{
    // The work happens in a coroutine that takes a QPointer, because `this` could dangle after its
    // first suspension.
    return refreshPass(QPointer<PlayerModel>(this));
}

QCoro::Task<void> PlayerModel::refreshPass(QPointer<PlayerModel> model)
{
    // Calls that overlap a running pass are dropped, not queued: the caller's await finishes at
    // once, without a fresh report.
    if (!model || model->m_refreshing || model->m_sleeping) {
        co_return;
    }
    model->m_refreshing = true;
    // The scope lives in the coroutine frame, so the flag stays set through the reads and the
    // awaited merge and falls on each early return too.
    const RefreshingScope scope{model, &model->m_refreshing};

    PlayerReadPass::Choice choice{model->settings().directIntegration, model->settings().provider, model->m_snapshot};
    QCoro::Task<PlayerReadPass::Outcome> reading =
        PlayerReadPass::read(model->m_services, std::move(choice), QPointer<const QObject>(model.data()));
    PlayerReadPass::Outcome outcome = co_await std::move(reading);
    // Sleep may have begun during the read; its report is then thrown away so that the frozen
    // state is not overwritten.
    if (!model || model->m_sleeping) {
        co_return;
    }
    co_await merge(model, std::move(outcome.report), std::move(outcome.error));
}

// Feeds one report to the playback clock. It must run before setSnapshot, because it compares the
// report with the song still held in m_snapshot.
void PlayerModel::applyClockUpdate(const MusicSnapshot& report)
{
    // The same track ID from another application counts as a new identity, and so does the first
    // report after recoverPass has asked for a reset.
    const bool identityChanged = m_needsClockReset || !m_snapshot || m_snapshot->trackID != report.trackID
        || m_snapshot->sourceBundleIdentifier != report.sourceBundleIdentifier;
    const double now = m_clock.now();
    const bool jump = m_playbackClock.update(report.position, report.isPlaying, now, identityChanged, m_pendingSeek);
    if (jump) {
        m_lastPlaybackJump = now;
        ++m_playbackJumpRevision;
        emit playbackJumpRevisionChanged();
    }
    // Both flags apply to a single report; left set, they would make the next ordinary report look
    // like a seek or a new song.
    m_pendingSeek = false;
    m_needsClockReset = false;
}

// Turns one outcome into model state: clock, automatic Spotify ID, snapshot and window, then one
// of showNoSong, startSong or followSong. The model is checked again after the ID lookup, the one
// await before that choice.
QCoro::Task<void> PlayerModel::merge(QPointer<PlayerModel> model, std::optional<MusicSnapshot> report,
                                     std::optional<QString> error)
{
    if (!report) {
        // A missing report does not have to end the song. While the continuity rule retains it,
        // the pass returns before the snapshot, the ID or the window is touched.
        if (model->m_reportContinuity.retainMissing(model->m_snapshot, model->m_clock.now())) {
            // The last song stays on screen with its position standing still.
            model->m_playbackClock.freeze(model->m_clock.now());
            co_return;
        }
    } else {
        model->m_reportContinuity.missingSince.reset();
        model->applyClockUpdate(*report);
    }

    // Kept for followSong, which reloads the lyrics when this pass finds a different ID. The
    // member is reset so that an ID of an earlier song cannot survive a failed lookup.
    const OptionalText oldSpotifyID = model->m_automaticSpotifyID;
    model->m_automaticSpotifyID.reset();
    if (report) {
        OptionalText found;
        if (model->m_services.accountMatchingID) {
            found = model->m_services.accountMatchingID(*report);
        }
        // The account's answer needs no await, so the asynchronous lookup runs only when the
        // account has none.
        if (!found && model->m_services.resolveSpotifastID) {
            try {
                found = co_await model->m_services.resolveSpotifastID(*report);
            } catch (const std::exception& failure) {
                // A failed lookup only leaves the ID empty; the report itself is still published.
                qCDebug(vtModel).noquote() << "merge: the Spotifast track lookup failed:" << failure.what();
            }
            if (!model) {
                co_return;
            }
        }
        model->m_automaticSpotifyID = found;
    }

    // Copied before setSnapshot replaces it, as followSong compares album and duration with the
    // earlier report.
    const OptionalSnapshot previous = model->m_snapshot;
    if (report) {
        model->setSnapshot(report);
    } else if (model->m_snapshot) {
        model->setSnapshot(std::nullopt);
    }

    // Window visibility depends on whether a snapshot exists, so this has to follow setSnapshot.
    model->updateWindowVisibility();
    model->refreshRenderVisibility();
    model->m_positionSampleTime = model->m_clock.now();

    if (!report) {
        model->showNoSong(error.value_or(QString::fromLatin1(noSongStatus)));
        co_return;
    }

    const QString key = trackKeyOf(*report);
    // A new key starts both loads from nothing; the same key only checks for details that arrived
    // or changed since the last pass.
    if (key != model->m_trackKey) {
        model->startSong(key, *report);
        co_return;
    }
    QCoro::Task<void> following = followSong(model, std::move(*report), previous, oldSpotifyID);
    co_await std::move(following);
}

// Runs on every pass without a song, so each text is set only when it differs, and the full
// clearing is skipped once the model is already empty.
void PlayerModel::showNoSong(const QString& text)
{
    if (m_status != text) {
        setStatus(text);
    }
    if (m_artworkStatus != noActiveSong) {
        setArtworkStatus(noActiveSong);
    }
    if (m_trackKey.isEmpty() && m_lyrics.lines.isEmpty() && !m_artwork
        && m_presentation == PlaybackPresentation::noTrack()) {
        return;
    }
    clearSong(text);
}

// The key is stored first because reloadLyrics looks up the user's link by m_trackKey.
void PlayerModel::startSong(const QString& key, const MusicSnapshot& report)
{
    m_trackKey = key;
    m_lyricsLoading.cancel();
    m_artworkLoading.cancel();
    setLyrics(LyricsTimeline::empty());
    // Remembering the cover now lets the next pass recognise the same bytes in followSong and skip
    // a second decode.
    m_lastArtworkData = report.artworkData;
    setStatus(QStringLiteral("Finding lyrics…"));
    setPresentation(PlaybackPresentation::loadingLyrics());
    reloadArtwork();
    reloadLyrics(false);
}

// Handles a further report of the song already shown. Artwork address, lyrics and the player's
// cover are each reloaded only on a change, since this runs pass after pass.
QCoro::Task<void> PlayerModel::followSong(QPointer<PlayerModel> model, MusicSnapshot report,
                                          std::optional<MusicSnapshot> previous, std::optional<QString> oldSpotifyID)
{
    const QString key = model->m_trackKey;
    const AppArtworkSource source = model->settings().artworkSource;
    if (source == AppArtworkSource::automatic || source == AppArtworkSource::spotify) {
        std::optional<QUrl> url;
        if (model->m_services.accountMatchingArtworkURL) {
            url = model->m_services.accountMatchingArtworkURL(report);
        }
        // An address that disappears counts as a change too. With the automatic source, a picture
        // already on screen is kept; with the Spotify source, the change always reloads.
        if (url != model->m_lastSpotifyArtworkURL) {
            model->m_lastSpotifyArtworkURL = url;
            if (!model->m_artwork || source == AppArtworkSource::spotify) {
                model->reloadArtwork();
            }
        }
    }

    // Small differences in reported length are tolerated: from 200 to 200.8 nothing happens, from
    // 200 to 201.5 the lyrics are looked up again.
    const bool changed =
        !previous || previous->album != report.album || std::abs(previous->duration - report.duration) > 1;
    // Losing the ID is no reason to reload; only gaining one or getting a different one is.
    const bool newIdentifier = model->m_automaticSpotifyID && model->m_automaticSpotifyID != oldSpotifyID;
    if ((changed || newIdentifier) && model->m_lyricsSource == AppLyricsSource::spicy) {
        model->reloadLyrics(false);
    }

    if (model->settings().artworkSource == AppArtworkSource::automatic && report.artworkData) {
        const QByteArray bytes = *report.artworkData;
        // Players hand the same cover over pass after pass; comparing 20 MiB
        // of it would cost the main thread more than the pass itself.
        if (model->m_lastArtworkData
            && (model->m_lastArtworkData->isSharedWith(bytes) || *model->m_lastArtworkData == bytes)) {
            co_return;
        }
        // A large cover takes a while to decode; the main thread goes on,
        // and the result counts only while the song and its artwork load
        // are still the ones it was decoded for.
        const QUuid generation = model->m_artworkGeneration;
        QCoro::Task<std::optional<TrackArtwork>> preparing = TrackArtworkLoad::playerCover(bytes);
        const std::optional<TrackArtwork> cover = co_await std::move(preparing);
        // Song, artwork load and the user's source may each have changed during the decode, and
        // any of them makes this cover stale.
        if (!model || model->m_trackKey != key || model->m_artworkGeneration != generation
            || model->settings().artworkSource != AppArtworkSource::automatic || !cover) {
            co_return;
        }
        // Recorded before the width check, so a cover turned down as too narrow is not decoded
        // again on the next pass.
        model->m_lastArtworkData = bytes;
        // A narrower picture never replaces a wider one.
        if (model->m_artwork && cover->artwork->image.width() < model->m_artwork->width()) {
            // A 300 pixel cover leaves a 640 pixel picture in place; one of equal width goes on
            // and replaces it.
            co_return;
        }
        model->publishTrackArtwork(*cover);
        if (TrackArtworkLoad::wantsBetter(*cover->artwork, report)) {
            model->reloadArtwork();
        }
    }
}

// Cancels both loads and also renews both generations, so a load that finishes in spite of its
// cancellation still cannot publish. With the key empty, the same song coming back goes through
// startSong again.
void PlayerModel::clearSong(const QString& statusText)
{
    m_trackKey.clear();
    m_lyricsLoading.cancel();
    setLyrics(LyricsTimeline::empty());
    setSpicyCredits({});
    setBackgroundLyricLineIDs({});
    setOppositeAlignedLyricLineIDs({});
    setBackgroundLyricParents({});
    m_lyricsGeneration = QUuid::createUuid();
    setPresentation(PlaybackPresentation::noTrack());
    setStatus(statusText);
    m_artworkLoading.cancel();
    m_artworkGeneration = QUuid::createUuid();
    setArtwork(std::nullopt);
    setPalette(AppBrand::palette());
    setArtworkStatus(noActiveSong);
}

} // namespace vt

// The per-track loads: lyrics and artwork for the current song, each under
// its own generation so that only the newest one publishes.

#include "PlayerModel.h"
#include "TrackArtworkLoad.h"
#include "TrackLyricsLoad.h"

#include "core/AppBrand.h"
#include "core/Endpoints.h"
#include "core/UserDefaults.h"
#include "lyrics/SpicyLyricsService.h"

#include <QCoroFuture>

namespace vt {

namespace {

// Stored map from a recording key or a track key to the Spotify ID the user linked;
// chooseSpotifyID looks it up by both.
const QString trackMappingsKey = QStringLiteral("spicyTrackMappings");

// The user's track links; anything but a map of texts reads as none.
QHash<QString, QString> trackMappings(const UserDefaults& defaults)
{
    QHash<QString, QString> out;
    const QVariantMap stored = defaults.map(trackMappingsKey);
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        // One value of another type drops the whole map, valid entries included: with two texts
        // and a number stored, no link is used at all.
        if (it.value().typeId() != QMetaType::QString) {
            return {};
        }
        out.insert(it.key(), it.value().toString());
    }
    return out;
}

bool isSpotifyShaped(const MusicSnapshot& snapshot)
{
    // The host comes from the shipped endpoints, and the trailing "/track/" keeps other kinds of
    // links on the same host from matching.
    const QString linkPrefix =
        QStringLiteral("https://") + Endpoints::shipped().spotifyTrackLinkHost + QStringLiteral("/track/");
    return snapshot.source == PlaybackSource::spotify || snapshot.trackID.startsWith(QLatin1String("spotify:track:"))
        || snapshot.trackID.startsWith(linkPrefix);
}

} // namespace

// Answers with the first ID found, in falling order of authority: the user's link by recording
// key, the user's link by track key, the ID that merge() found during the refresh pass, the
// snapshot's own native ID, and last an ID parsed from trackID. No value means that the lyrics
// load starts without a chosen ID.
std::optional<QString> PlayerModel::chooseSpotifyID(const MusicSnapshot& snapshot) const
{
    // A link the user pasted for this very song wins; links of other songs
    // leave automatic identification alone.
    const auto mappings = trackMappings(m_defaults);
    if (const auto it = mappings.constFind(SpicyLyricsService::recordingKey(snapshot)); it != mappings.cend()) {
        return *it;
    }
    if (const auto it = mappings.constFind(m_trackKey); it != mappings.cend()) {
        return *it;
    }
    if (m_automaticSpotifyID) {
        return m_automaticSpotifyID;
    }
    if (auto native = SpicyLyricsService::nativeSpotifyID(snapshot)) {
        return native;
    }
    // A trackID from another kind of player is not parsed, since its text need not hold a Spotify
    // ID.
    if (isSpotifyShaped(snapshot)) {
        return SpicyLyricsService::trackID(snapshot.trackID);
    }
    return std::nullopt;
}

// Empties all lyric state first and then starts a load, so lines of the previous song never stay
// up while the new ones are fetched. The chosen ID is settled here, before the load starts, and a
// link changed later needs another reload.
void PlayerModel::reloadLyrics(bool forceCatalogRefresh)
{
    // The running load holds the old token, so it has to be cancelled before the member is
    // replaced; afterwards nothing here could reach it.
    m_lyricsLoading.cancel();
    m_lyricsLoading = CancelToken();
    m_lyricsGeneration = QUuid::createUuid();
    setSpicyCredits({});
    setBackgroundLyricLineIDs({});
    setOppositeAlignedLyricLineIDs({});
    setBackgroundLyricParents({});
    setLyrics(LyricsTimeline::empty());
    // Leaving this late matters: the generation has already changed, so a load still in flight
    // cannot publish into a model without a song.
    if (!m_snapshot) {
        return;
    }
    const auto chosen = chooseSpotifyID(*m_snapshot);
    setPresentation(PlaybackPresentation::loadingLyrics());
    setSpicyStatus(QStringLiteral("Connecting to Spicy Lyrics…"));
    // The returned task is dropped on purpose. A QCoro task starts at the call and runs to its end
    // without its handle, which is why it gets a QPointer and copies instead of using `this`.
    lyricsLoad(QPointer<PlayerModel>(this), *m_snapshot, m_lyricsGeneration, chosen, forceCatalogRefresh,
               m_lyricsLoading);
}

QCoro::Task<void> PlayerModel::lyricsLoad(QPointer<PlayerModel> model, MusicSnapshot snapshot, QUuid generation,
                                          std::optional<QString> chosenID, bool forceCatalogRefresh, CancelToken token)
{
    TrackLyricsLoad::Request request{std::move(snapshot), std::move(chosenID), forceCatalogRefresh};
    // The services outlive the model's loads only by copy.
    QCoro::Task<std::optional<TrackLyrics>> loading =
        TrackLyricsLoad::load(model->m_services, model->keyExecutor(), std::move(request), token);
    const std::optional<TrackLyrics> lyrics = co_await std::move(loading);
    // The model may have been destroyed during the await, so it is tested before its generation is
    // read. The generation catches a load that finished although a newer one has begun.
    if (!lyrics || token.isCancelled() || !model || model->m_lyricsGeneration != generation) {
        co_return;
    }
    const SpicyLyricsResult& result = lyrics->result;
    model->setLyrics(result.timeline);
    model->setSpicyCredits(result.credits);
    model->setBackgroundLyricLineIDs(result.backgroundLineIDs);
    model->setOppositeAlignedLyricLineIDs(result.oppositeAlignedLineIDs);
    model->setBackgroundLyricParents(result.backgroundParents);
    model->setSpicyStatus(lyrics->status);
    model->setPresentation(PlaybackPresentation::ready());
    model->setStatus(lyrics->songStatus);
}

// Works like reloadLyrics: cancel, new token, new generation, clear, then load. The palette falls
// back to the app's own together with the picture, because it would otherwise keep the colours of
// a cover no longer shown.
void PlayerModel::reloadArtwork()
{
    m_artworkLoading.cancel();
    m_artworkLoading = CancelToken();
    m_artworkGeneration = QUuid::createUuid();
    setArtwork(std::nullopt);
    setPalette(AppBrand::palette());
    if (!m_snapshot) {
        setArtworkStatus(QStringLiteral("No active song"));
        return;
    }
    setArtworkStatus(QStringLiteral("Loading artwork…"));
    artworkLoad(QPointer<PlayerModel>(this), *m_snapshot, settings().artworkSource, m_artworkGeneration,
                m_artworkLoading);
}

QCoro::Task<void> PlayerModel::artworkLoad(QPointer<PlayerModel> model, MusicSnapshot snapshot, AppArtworkSource source,
                                           QUuid generation, CancelToken token)
{
    // The player's own cover first.
    if (source == AppArtworkSource::automatic && snapshot.artworkData) {
        QCoro::Task<std::optional<TrackArtwork>> preparing = TrackArtworkLoad::playerCover(*snapshot.artworkData);
        const std::optional<TrackArtwork> cover = co_await std::move(preparing);
        // Decoding the cover suspends, so a newer reload or the end of the model may have come in
        // between.
        if (token.isCancelled() || !model || model->m_artworkGeneration != generation) {
            co_return;
        }
        if (cover) {
            model->publishTrackArtwork(*cover);
            // The player's cover is already on screen here. If it is good enough the load ends;
            // otherwise it stays up while the resolver looks for a better one.
            if (!TrackArtworkLoad::wantsBetter(*cover->artwork, snapshot)) {
                co_return;
            }
        }
    }
    QCoro::Task<std::optional<TrackArtwork>> resolving =
        TrackArtworkLoad::resolve(model->m_services, model->m_clock, snapshot, source, token);
    const std::optional<TrackArtwork> found = co_await std::move(resolving);
    // When nothing is found, a player cover published above remains in place.
    if (found && !token.isCancelled() && model && model->m_artworkGeneration == generation) {
        model->publishTrackArtwork(*found);
    }
}

void PlayerModel::publishTrackArtwork(const TrackArtwork& value)
{
    // A result without a picture changes only the status text and leaves the current artwork
    // alone.
    if (value.artwork) {
        publishArtwork(*value.artwork);
    }
    setArtworkStatus(value.status);
}

} // namespace vt

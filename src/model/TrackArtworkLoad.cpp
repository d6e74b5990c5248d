/*
 * Finds a song's cover in two steps that the caller combines: playerCover() turns the player's
 * bytes into artwork, and resolve() asks the resolver in the services, trying again when nothing
 * comes. wantsBetter() says whether the second step is worth running after the first. Cancellation
 * in resolve() ends as nullopt, while a search that found nothing ends as a TrackArtwork without
 * artwork, so the two outcomes stay distinct.
 */
#include "TrackArtworkLoad.h"

#include "core/Clock.h"
#include "core/Logging.h"
#include "core/UntilCancelled.h"
#include "core/UserError.h"

namespace vt::TrackArtworkLoad {

namespace {

QString artworkSourceTitle(AppArtworkSource source)
{
    switch (source) {
    case AppArtworkSource::automatic:
        return QStringLiteral("Automatic");
    case AppArtworkSource::appleCatalog:
        return QStringLiteral("Apple Music");
    case AppArtworkSource::spotify:
        return QStringLiteral("Spotify");
    }
    return {};
}

} // namespace

QCoro::Task<std::optional<TrackArtwork>> playerCover(QByteArray bytes)
{
    QCoro::Task<std::optional<PreparedArtwork>> preparing = PreparedArtwork::prepare(std::move(bytes));
    std::optional<PreparedArtwork> prepared = co_await std::move(preparing);
    if (!prepared) {
        qCDebug(vtModel).noquote() << "artwork: the player's cover is no image";
        co_return std::nullopt;
    }
    co_return TrackArtwork{std::move(prepared), QStringLiteral("Artwork from current player")};
}

// A cover 599 pixels wide with an artworkURL gives true; 600 pixels, or no URL, gives false. The
// height plays no part.
bool wantsBetter(const PreparedArtwork& cover, const MusicSnapshot& snapshot)
{
    return cover.image.width() < 600 && snapshot.artworkURL;
}

QCoro::Task<std::optional<TrackArtwork>> resolve(PlayerServices services, Clock& clock, MusicSnapshot snapshot,
                                                 AppArtworkSource source, CancelToken token)
{
    for (int attempt = 0;; ++attempt) {
        if (token.isCancelled()) {
            co_return std::nullopt;
        }
        // Asked again on every attempt, so a retry does not reuse the address of the one before.
        std::optional<QUrl> spotifyAddress;
        if (services.freshSpotifyArtworkURL) {
            spotifyAddress = services.freshSpotifyArtworkURL(snapshot);
        }
        std::optional<QImage> image;
        try {
            if (services.resolveArtwork) {
                image =
                    co_await untilCancelled(services.resolveArtwork(snapshot, source, spotifyAddress, token), token);
            }
        } catch (const Cancelled&) {
            co_return std::nullopt;
        } catch (const std::exception& error) {
            // A failing resolver counts as no cover, so it goes on to the retry below.
            qCDebug(vtModel).noquote() << "artwork: the resolver failed:" << error.what();
        }
        if (token.isCancelled()) {
            co_return std::nullopt;
        }
        if (image && !image->isNull()) {
            co_return TrackArtwork{PreparedArtwork::of(*image),
                                   QStringLiteral("Artwork loaded · ") + artworkSourceTitle(source)};
        }
        qCDebug(vtModel).noquote() << "artwork: no cover found, attempt" << attempt + 1;
        // Attempts run 0, 1, 2: the sleeps between them are 2.0 and 4.0, and the third miss ends
        // the search without another sleep.
        if (attempt >= 2) {
            co_return TrackArtwork{std::nullopt, QStringLiteral("Artwork unavailable · showing Versetide identity")};
        }
        try {
            // A cancelled sleep needs no handling of its own, because the check at the top of the
            // loop then returns nullopt.
            co_await untilCancelled(clock.sleep(2.0 * (attempt + 1), token), token);
        } catch (const Cancelled&) {
        }
    }
}

} // namespace vt::TrackArtworkLoad

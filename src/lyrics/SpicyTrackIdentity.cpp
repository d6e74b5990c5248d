/*
 * Turns the track string a player reports into a bare 22-character identifier, and builds the
 * recording key and the backend addresses. nativeSpotifyID() decides from the snapshot's source
 * whether its string may be read at all, then hands it to trackID(), which strips a URI prefix or
 * takes a link apart and accepts the outcome if isBareID() does. The functions change no shared
 * state, and text that cannot be read gives an empty optional.
 */
#include "SpicyTrackIdentity.h"

#include "platform/PlayerIdentity.h"

#include <cmath>
#include <limits>

namespace vt::SpicyLyricsService {

namespace {

const QString uriPrefix = QStringLiteral("spotify:track:");

bool isBareID(QStringView text)
{
    // The ranges below are plain ASCII, so accented letters and other scripts' digits are refused.
    if (text.size() != 22) {
        return false;
    }
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The identifier component of a track link, or nothing. The scheme is compared
// as written: QUrl would lower its case.
std::optional<QString> linkCandidate(const QString& text, const QString& linkHost)
{
    // An empty host turns links off; without this test a link that has no host would equal it.
    if (linkHost.isEmpty() || !text.startsWith(QLatin1String("https:"))) {
        return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host() != linkHost) {
        return std::nullopt;
    }
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/'))) {
        return std::nullopt;
    }
    // As path components count them: the root, then the named parts; empty
    // parts (a trailing "/") are not components.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // "/track/ID/" gives two parts and passes; "/x/track/ID" gives three and is refused. A query
    // is not part of the path, so it does no harm.
    if (parts.size() != 2 || parts[0] != QLatin1String("track")) {
        return std::nullopt;
    }
    return parts[1];
}

} // namespace

std::optional<QString> trackID(const QString& text, const Endpoints& endpoints)
{
    // A link that was refused stays here unchanged and fails isBareID().
    QString candidate = text;
    if (text.startsWith(uriPrefix)) {
        candidate = text.mid(uriPrefix.size());
    } else if (auto fromLink = linkCandidate(text, endpoints.spotifyTrackLinkHost)) {
        candidate = *fromLink;
    }
    if (!isBareID(candidate)) {
        return std::nullopt;
    }
    return candidate;
}

std::optional<QString> nativeSpotifyID(const MusicSnapshot& snapshot, const Endpoints& endpoints)
{
    switch (snapshot.source) {
    case PlaybackSource::spotify:
        return trackID(snapshot.trackID, endpoints);
    case PlaybackSource::system: {
        if (snapshot.sourceBundleIdentifier != PlayerIdentity::spotify) {
            return std::nullopt;
        }
        QString rest = snapshot.trackID;
        const QString bundlePrefix = PlayerIdentity::spotify + QLatin1Char(':');
        if (rest.startsWith(bundlePrefix)) {
            rest = rest.mid(bundlePrefix.size());
        }
        const QString linkHost = endpoints.spotifyTrackLinkHost;
        const bool isLink =
            !linkHost.isEmpty() && rest.startsWith(QLatin1String("https://") + linkHost + QLatin1String("/track/"));
        // A bare 22-character string gets nothing here, though trackID() alone would accept it.
        if (rest.startsWith(uriPrefix) || isLink) {
            return trackID(rest, endpoints);
        }
        return std::nullopt;
    }
    case PlaybackSource::appleMusic:
        return std::nullopt;
    }
    return std::nullopt;
}

QString recordingKey(const MusicSnapshot& snapshot)
{
    // std::round takes halves away from zero.
    const double rounded = std::round(snapshot.duration);
    qint64 seconds = 0;
    // 2^63 itself is out of range; -2^63 is in.
    if (std::isfinite(rounded) && rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0) {
        seconds = qint64(rounded);
    }
    // Title "A", artist "B", album "C" and 185.5 seconds give A, B, C and 186.
    const QChar separator(0x1F);
    return snapshot.title + separator + snapshot.artist + separator + snapshot.album + separator
        + QString::number(seconds);
}

QUrl publicBackendURL(const Endpoints& endpoints)
{
    if (!Endpoints::isUsableBase(endpoints.lyricsBackend)) {
        return {};
    }
    QUrl url = endpoints.lyricsBackend;
    QString path = url.path();
    // A base path of "/api//" becomes "/api/v1/public", and "/" becomes "/v1/public", without a
    // doubled slash.
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    url.setPath(path + QLatin1String("/v1/public"));
    // A null string removes the query altogether, where an empty one would leave a bare "?".
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QUrl privateBackendURL()
{
    return QUrl(QStringLiteral("https://private-lyrics-backend.invalid"));
}

} // namespace vt::SpicyLyricsService

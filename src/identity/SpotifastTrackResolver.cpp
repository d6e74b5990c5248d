/*
 * Looks a report up in the player's history file and gives an identifier only when the matching
 * entries agree on one. resolve() tests the report's source and passes the rest to an executor,
 * where resolveNow() reloads the file when a check is due and then asks match(). The entries, the
 * file's version and the last answer are kept between calls without a lock, because only those
 * jobs touch them. A file that cannot be read or decoded counts as an empty history, so such
 * trouble ends as no answer.
 */
#include "SpotifastTrackResolver.h"

#include "core/JsonFields.h"
#include "lyrics/SpicyLyricsService.h"
#include "platform/PlayerIdentity.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cmath>

namespace vt {

namespace {

// The player's own folder under the data directory.
const QString playerFolder = QStringLiteral("Spotifast");

// Form C makes an accented letter equal to the same letter written with a combining mark. Case and
// outer spaces are ignored too, so " Café " equals "café"; spaces inside the text still count.
QString normalised(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C).trimmed().toLower();
}

std::optional<QString> nameOf(const QJsonValue& value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    return JsonFields(value.toObject()).text("name");
}

} // namespace

QString SpotifastTrackResolver::defaultHistoryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + playerFolder
        + QStringLiteral("/history.json");
}

SpotifastTrackResolver::SpotifastTrackResolver(QString historyPath, Clock& clock)
    : m_path(std::move(historyPath)), m_clock(clock)
{
}

std::optional<std::vector<SpotifastTrackResolver::Entry>> SpotifastTrackResolver::decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return std::nullopt;
    }
    std::vector<Entry> entries;
    const QJsonArray array = document.array();
    entries.reserve(size_t(array.size()));
    for (const QJsonValue& element : array) {
        // One malformed element rejects the whole history; decode() never returns part of it.
        if (!element.isObject() || !element.toObject().value(QLatin1String("track")).isObject()) {
            return std::nullopt;
        }
        const QJsonObject track = element.toObject().value(QLatin1String("track")).toObject();
        JsonFields fields(track);
        const auto uri = fields.text("uri");
        const auto name = fields.text("name");
        const auto duration = fields.number("duration_ms");
        const auto artists = fields.array("artists");
        const auto album = nameOf(track.value(QLatin1String("album")));
        if (!uri || !name || !duration || !artists || !album) {
            return std::nullopt;
        }
        Entry entry;
        entry.track.uri = *uri;
        entry.track.name = *name;
        entry.track.duration_ms = *duration;
        entry.track.album.name = *album;
        for (const QJsonValue& artist : *artists) {
            const auto artistName = nameOf(artist);
            if (!artistName) {
                return std::nullopt;
            }
            entry.track.artists.push_back({*artistName});
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<QString> SpotifastTrackResolver::match(const MusicSnapshot& snapshot, const std::vector<Entry>& entries)
{
    // The album is required here, unlike in the catalog lookup, since an entry has to agree on all
    // four fields.
    if (!std::isfinite(snapshot.duration) || snapshot.duration <= 0 || snapshot.title.isEmpty()
        || snapshot.artist.isEmpty() || snapshot.album.isEmpty()) {
        return std::nullopt;
    }
    const QString title = normalised(snapshot.title);
    const QString album = normalised(snapshot.album);
    const QString artist = normalised(snapshot.artist);
    std::optional<QString> found;
    for (const Entry& entry : entries) {
        const Entry::Track& track = entry.track;
        if (normalised(track.name) != title || normalised(track.album.name) != album) {
            continue;
        }
        // The names are joined in file order, so artists A and B match a report of "A, B" but not
        // "B, A".
        QStringList names;
        for (const auto& a : track.artists) {
            names.append(a.name);
        }
        if (normalised(names.join(QLatin1String(", "))) != artist) {
            continue;
        }
        // Up to one second of difference is accepted: against a report of 200 seconds, 200900 ms
        // passes and 201500 ms does not.
        if (!std::isfinite(track.duration_ms) || std::abs(track.duration_ms / 1000.0 - snapshot.duration) > 1.0) {
            continue;
        }
        if (!track.uri.startsWith(QLatin1String("spotify:track:"))) {
            continue;
        }
        const auto id = SpicyLyricsService::trackID(track.uri);
        if (!id) {
            continue;
        }
        // The same song played many times gives one identifier again and again, which is fine;
        // only a different one ends the search.
        if (found && *found != *id) {
            // The same song under two identifiers: no guess.
            return std::nullopt;
        }
        found = id;
    }
    return found;
}

QCoro::Task<std::optional<QString>> SpotifastTrackResolver::resolve(MusicSnapshot snapshot)
{
    // Reports from other players are answered at once, without a job or a look at the file.
    if (snapshot.sourceBundleIdentifier != PlayerIdentity::spotifastMark) {
        co_return std::nullopt;
    }
    const double now = m_clock.now();
    // Named, not temporary: the job and its future must outlive the wait.
    auto job = [this, snapshot = std::move(snapshot), now] { return resolveNow(snapshot, now); };
    auto future = m_executor.run(std::move(job));
    co_return co_await future;
}

std::optional<QString> SpotifastTrackResolver::resolveNow(const MusicSnapshot& snapshot, double now)
{
    // The first call always loads, as m_lastRead is still empty.
    if (!m_lastRead || now - *m_lastRead >= checkInterval) {
        reload(now);
    }
    const MatchKey key{snapshot.title, snapshot.artist, snapshot.album, snapshot.duration};
    // A stored "nothing" is an answer too, so a song that is not in the history is not searched
    // for again until the file is reloaded or another report replaces it.
    if (m_cachedMatch && m_cachedMatch->first == key) {
        return m_cachedMatch->second;
    }
    auto answer = match(snapshot, m_entries);
    m_cachedMatch.emplace(key, answer);
    return answer;
}

void SpotifastTrackResolver::reload(double now)
{
    // Set before the file is looked at, so a missing or broken file also waits for the next
    // interval.
    m_lastRead = now;
    const QFileInfo info(m_path);
    FileVersion version;
    if (info.exists()) {
        version.size = info.size();
        const QDateTime modified = info.lastModified().toUTC();
        if (modified.isValid()) {
            version.modified = modified;
        }
    }
    // Without a valid date a change could go unseen, so such a file is read at each check. So is
    // one that failed before, because m_fileVersion is set only after a successful decode.
    if (m_fileVersion && version == *m_fileVersion && version.modified) {
        return;
    }
    // The old state goes before the read, so a failure below leaves an empty history and not
    // outdated entries or an answer drawn from them.
    m_cachedMatch.reset();
    m_entries.clear();
    m_fileVersion.reset();
    if (version.size < 1 || version.size > maxFileBytes) {
        return;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    // The file may have grown since it was measured: never take in more than
    // the ceiling allows.
    const QByteArray bytes = file.read(maxFileBytes + 1);
    // The one extra byte asked for tells a file at the ceiling, which is accepted, from one that
    // has grown past it.
    if (bytes.isEmpty() || bytes.size() > maxFileBytes) {
        return;
    }
    auto decoded = decode(bytes);
    if (!decoded) {
        return;
    }
    m_entries = std::move(*decoded);
    // This version was measured before the read, so a write that came in between shows as a change
    // at the next check.
    m_fileVersion = version;
}

} // namespace vt

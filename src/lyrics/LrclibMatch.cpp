/*
 * Decides which LRCLIB record fits the track that is playing. lookupFields() tidies the reported
 * title and artist, and normalized() reduces texts to a form in which case, accents and
 * punctuation no longer matter. bestMatch() admits records by title and artist and lets score()
 * choose among them. cacheKey() starts from the same tidied fields but does not normalize them, so
 * spellings that differ only in case get separate keys.
 */
#include "LrclibMatch.h"

#include <QRegularExpression>

#include <cmath>

namespace vt::LyricsService {

namespace {

// Not an empty needle: an empty text is contained in nothing.
bool contains(const QString& haystack, const QString& needle)
{
    return !needle.isEmpty() && haystack.contains(needle);
}

bool isMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

} // namespace

qint64 wholeSeconds(double duration)
{
    // llround() has no defined result for NaN, infinity or values beyond 64 bits; the limit lies
    // just below 2^63.
    if (!std::isfinite(duration) || std::fabs(duration) >= 9.0e18) {
        return 0;
    }
    return std::llround(duration);
}

LookupFields lookupFields(const MusicSnapshot& snapshot)
{
    // Only reports from the system source are tidied; others keep their title and artist as they
    // are.
    if (snapshot.source != PlaybackSource::system) {
        return {snapshot.title, snapshot.artist};
    }
    static const QRegularExpression videoTags(
        QStringLiteral(
            R"((?i)\s*[\[(](?:official(?:\s+(?:music|lyric))?\s*(?:video|audio)?|lyrics?|visuali[sz]er|\d+k|hd)[\])])"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression topicSuffix(QStringLiteral(R"((?i)\s*-\s*Topic$)"),
                                                QRegularExpression::UseUnicodePropertiesOption);

    // "Song (Official Video) [4K]" becomes "Song", while "Song (Live)" stays whole, since "live"
    // is not among the tags.
    QString title = QString(snapshot.title).remove(videoTags).trimmed();
    QString artist = QString(snapshot.artist).remove(topicSuffix);
    if (artist.isEmpty() || artist == QLatin1StringView("Unknown artist")) {
        // Without an artist the title may hold both. The first dash divides them: "A - B - C"
        // gives artist "A" and title "B - C".
        const qsizetype dash = title.indexOf(QLatin1StringView(" - "));
        if (dash >= 0) {
            artist = title.left(dash);
            title = title.mid(dash + 3);
        }
    }
    return {title, artist.trimmed()};
}

QString cacheKey(const MusicSnapshot& snapshot)
{
    const LookupFields fields = lookupFields(snapshot);
    // A control character that titles hardly contain keeps the fields apart; simply joined, "ab"
    // and "c" would equal "a" and "bc". Durations are rounded, so 200.1 and 200.4 share a key.
    const QChar separator(0x1F);
    return fields.title + separator + fields.artist + separator + snapshot.album + separator
        + QString::number(wholeSeconds(snapshot.duration));
}

QString normalized(QStringView text)
{
    // Decomposing splits an accented letter into letter and mark, so that the loop below can drop
    // the mark: "Café (Live)!" ends as "cafe live". Working on UCS-4 keeps characters outside the
    // basic plane in one piece.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QList<uint> bare;
    bare.reserve(decomposed.size());
    for (uint c : decomposed.toUcs4()) {
        if (!isMark(c)) {
            bare.append(c);
        }
    }
    const QString folded =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(bare.constData()), bare.size()).toCaseFolded().toLower();

    QString out;
    out.reserve(folded.size());
    bool pendingSpace = false;
    for (uint c : folded.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || isMark(c)) {
            // A run of other characters becomes one space, written only when another letter
            // follows, so the result has none at either end.
            if (pendingSpace && !out.isEmpty()) {
                out += QLatin1Char(' ');
            }
            pendingSpace = false;
            if (QChar::requiresSurrogates(c)) {
                out += QChar(QChar::highSurrogate(c));
                out += QChar(QChar::lowSurrogate(c));
            } else {
                out += QChar(char16_t(c));
            }
        } else {
            pendingSpace = true;
        }
    }
    return out;
}

int score(const LRCLIBResponse& record, const MusicSnapshot& snapshot)
{
    const LookupFields fields = lookupFields(snapshot);
    const QString wantedTitle = normalized(fields.title);
    const QString wantedArtist = normalized(fields.artist);
    const QString title = normalized(record.trackName.value_or(QString()));
    const QString artist = normalized(record.artistName.value_or(QString()));

    int points = 0;
    // An exact title (12), an artist that contains the wanted one (5), a duration one second off
    // (6) and synced lyrics (2) make 25. Containment counts in both directions here.
    if (title == wantedTitle) {
        points += 12;
    } else if (contains(title, wantedTitle) || contains(wantedTitle, title)) {
        points += 6;
    }
    if (artist == wantedArtist) {
        points += 10;
    } else if (contains(artist, wantedArtist) || contains(wantedArtist, artist)) {
        points += 5;
    }
    const QString album = normalized(snapshot.album);
    // Two missing albums are no evidence, so they earn nothing.
    if (!album.isEmpty() && album == normalized(record.albumName.value_or(QString()))) {
        points += 3;
    }
    if (record.duration) {
        // If either duration is NaN, both comparisons fail and no points are added.
        const double difference = std::fabs(*record.duration - snapshot.duration);
        if (difference <= 2.5) {
            points += 6;
        } else if (difference <= 8) {
            points += 3;
        }
    }
    // The two forms do not add up; their points mainly separate records that are otherwise alike.
    if (record.lyricsfile && !record.lyricsfile->isEmpty()) {
        points += 4;
    } else if (record.syncedLyrics && !record.syncedLyrics->isEmpty()) {
        points += 2;
    }
    return points;
}

std::optional<LRCLIBResponse> bestMatch(const QList<LRCLIBResponse>& records, const MusicSnapshot& snapshot)
{
    const LookupFields fields = lookupFields(snapshot);
    const QString wantedTitle = normalized(fields.title);
    const QString wantedArtist = normalized(fields.artist);
    // A title alone is too weak to identify a recording.
    if (wantedArtist.isEmpty()) {
        return std::nullopt;
    }
    const LRCLIBResponse* best = nullptr;
    int bestScore = 0;
    for (const LRCLIBResponse& record : records) {
        const QString title = normalized(record.trackName.value_or(QString()));
        const QString artist = normalized(record.artistName.value_or(QString()));
        // Stricter than score(): the title must be equal, and the artist may only be longer on the
        // record's side. Wanted "Ann" accepts "Ann feat. Bo", but wanted "Ann feat. Bo" does not
        // accept "Ann".
        if (title.isEmpty() || artist.isEmpty() || title != wantedTitle
            || !(artist == wantedArtist || contains(artist, wantedArtist))) {
            continue;
        }
        const int points = score(record, snapshot);
        // On equal points the earlier record stays.
        if (!best || points > bestScore) {
            best = &record;
            bestScore = points;
        }
    }
    // `best` points into the caller's list, so the result is a copy.
    return best ? std::optional(*best) : std::nullopt;
}

} // namespace vt::LyricsService

/*
 * Checks how a playback report is turned into a track identifier by looking it up in a JSON
 * history file. The matching rules are tested first, on entries built in memory through the static
 * match. The later tests write real files and go through resolve, which adds the check of the
 * report's origin, the loading of the file and the two-second interval between looks. Because of
 * that interval, a test that rewrites the file must also advance the clock before it can expect a
 * new answer.
 */
#include "identity/SpotifastTrackResolver.h"
#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vt;
using Entry = SpotifastTrackResolver::Entry;

namespace {

const QString idA = QStringLiteral("4uLU6hMCjMI75M1A2tKUQC");
const QString idB = QStringLiteral("7ouMYWpwJ422jRcDASZB7P");

MusicSnapshot spotifastReport(const QString& title, const QString& artist, const QString& album, double duration)
{
    MusicSnapshot snapshot;
    snapshot.source = PlaybackSource::system;
    // The resolver tests depend on this origin: the same song reported with another source and no
    // bundle identifier resolves to nothing.
    snapshot.sourceBundleIdentifier = QStringLiteral("spotifast.local-ipc");
    snapshot.title = title;
    snapshot.artist = artist;
    snapshot.album = album;
    snapshot.duration = duration;
    return snapshot;
}

// Durations are in milliseconds here but in seconds in a report, so 200000 pairs with 200.
Entry entry(const QString& uri, const QString& name, const QStringList& artists, const QString& album,
            double durationMs)
{
    Entry e;
    e.track.uri = uri;
    e.track.name = name;
    e.track.duration_ms = durationMs;
    for (const QString& artist : artists) {
        e.track.artists.push_back({artist});
    }
    e.track.album.name = album;
    return e;
}

QJsonObject historyLine(const QString& uri, const QString& name, const QString& artist, const QString& album,
                        double durationMs)
{
    return QJsonObject{
        {QStringLiteral("played_at"), QStringLiteral("2026-12-15T10:00:00Z")},
        {QStringLiteral("track"),
         QJsonObject{{QStringLiteral("uri"), uri},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("duration_ms"), durationMs},
                     {QStringLiteral("artists"), QJsonArray{QJsonObject{{QStringLiteral("name"), artist}}}},
                     {QStringLiteral("album"), QJsonObject{{QStringLiteral("name"), album}}}}}};
}

// Truncation matters where one path is rewritten with shorter content, such as the empty case. The
// QFile destructor closes the file on return, so the bytes are flushed before the resolver reads
// them. A failed ASSERT leaves only this helper, not the calling test.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray history(const QJsonArray& lines)
{
    return QJsonDocument(lines).toJson(QJsonDocument::Compact);
}

} // namespace

TEST(SpotifastTrackResolverTest, MatchingNormalisesTextAndNeedsOneUnambiguousTrack)
{
    // The title differs from the entry's by outer whitespace, letter case and an accent written as
    // a separate combining character. The artists are one string here and a list in the entry, so
    // they compare equal only once the list is joined with a comma and the case is ignored.
    const MusicSnapshot report =
        spotifastReport(QStringLiteral("  Cafe\u0301\n"), QStringLiteral("Ana, BEN"), QStringLiteral("Album"), 200);
    const Entry good = entry(QStringLiteral("spotify:track:") + idA, QStringLiteral("café"),
                             {QStringLiteral("ana"), QStringLiteral("Ben")}, QStringLiteral("ALBUM"), 200000);
    EXPECT_EQ(SpotifastTrackResolver::match(report, {good}), idA);

    Entry later = good;
    // The tolerance is one second, inclusive: 201000 is 1000 ms away from 200 s and matches,
    // 201001 does not.
    later.track.duration_ms = 201000;
    EXPECT_EQ(SpotifastTrackResolver::match(report, {later}), idA);
    later.track.duration_ms = 201001;
    EXPECT_EQ(SpotifastTrackResolver::match(report, {later}), std::nullopt);
    later.track.duration_ms = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(SpotifastTrackResolver::match(report, {later}), std::nullopt);

    // Artist order counts: the swapped list reads "Ben, ana" against "Ana, BEN".
    Entry swapped = good;
    std::swap(swapped.track.artists[0], swapped.track.artists[1]);
    EXPECT_EQ(SpotifastTrackResolver::match(report, {swapped}), std::nullopt);

    // The same track played twice is still one candidate. Two different identifiers with equal
    // metadata are ambiguous, and no answer is given instead of the first.
    EXPECT_EQ(SpotifastTrackResolver::match(report, {good, good}), idA);
    Entry other = good;
    other.track.uri = QStringLiteral("spotify:track:") + idB;
    EXPECT_EQ(SpotifastTrackResolver::match(report, {good, other}), std::nullopt);

    for (const QString& uri : {QString(QStringLiteral("spotify:episode:") + idA), QStringLiteral("spotify:track:short"),
                               QString(QStringLiteral("Spotify:track:") + idA)}) {
        Entry bad = good;
        bad.track.uri = uri;
        EXPECT_EQ(SpotifastTrackResolver::match(report, {bad}), std::nullopt) << uri.toStdString();
    }
    // A bad line does not hide a good one.
    Entry episode = good;
    // Its metadata equals that of the good entry, so it must be dropped before candidates are
    // counted; otherwise the pair would look ambiguous.
    episode.track.uri = QStringLiteral("spotify:episode:") + idB;
    EXPECT_EQ(SpotifastTrackResolver::match(report, {episode, good}), idA);

    // Both albums are empty and therefore equal, but an empty field is no evidence and must not
    // produce a match.
    MusicSnapshot noAlbum = report;
    noAlbum.album.clear();
    Entry emptyAlbum = good;
    emptyAlbum.track.album.name.clear();
    EXPECT_EQ(SpotifastTrackResolver::match(noAlbum, {emptyAlbum}), std::nullopt);

    for (double duration : {0.0, -1.0, std::numeric_limits<double>::infinity()}) {
        MusicSnapshot odd = report;
        odd.duration = duration;
        EXPECT_EQ(SpotifastTrackResolver::match(odd, {good}), std::nullopt) << duration;
    }
}

TEST(SpotifastTrackResolverTest, TheHistoryLivesInThePlayersDataFolder)
{
    QTemporaryDir home;
    // The environment belongs to the whole process, so the earlier value is kept to be put back
    // after the check.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    EXPECT_EQ(SpotifastTrackResolver::defaultHistoryPath(), home.path() + QStringLiteral("/Spotifast/history.json"));
    qputenv("XDG_DATA_HOME", saved);
}

TEST(SpotifastTrackResolverTest, OnlySpotifastReportsAreResolvedAndTheFileIsLookedAtEveryTwoSeconds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.json"));
    test::ManualClock clock;
    SpotifastTrackResolver resolver(path, clock);
    const MusicSnapshot a = spotifastReport(QStringLiteral("One"), QStringLiteral("Ana"), QStringLiteral("First"), 180);
    const MusicSnapshot b =
        spotifastReport(QStringLiteral("Two"), QStringLiteral("Ben"), QStringLiteral("Second"), 240);

    write(path,
          history({historyLine(QStringLiteral("spotify:track:") + idA, QStringLiteral("One"), QStringLiteral("Ana"),
                               QStringLiteral("First"), 180000)}));

    MusicSnapshot desktop = a;
    // The song's text and duration stay the same, so only the origin can make this report fail.
    desktop.source = PlaybackSource::spotify;
    desktop.sourceBundleIdentifier.reset();
    EXPECT_EQ(test::await(resolver.resolve(desktop)), std::nullopt);
    // The desktop report did not count as a look: this one reads the file.
    EXPECT_EQ(test::await(resolver.resolve(a)), idA);
    EXPECT_EQ(test::await(resolver.resolve(b)), std::nullopt);

    // The file grows with a new line; within two seconds the old answer holds.
    write(path,
          history({historyLine(QStringLiteral("spotify:track:") + idA, QStringLiteral("One"), QStringLiteral("Ana"),
                               QStringLiteral("First"), 180000),
                   historyLine(QStringLiteral("spotify:track:") + idB, QStringLiteral("Two"), QStringLiteral("Ben"),
                               QStringLiteral("Second"), 240000)}));
    // The last look was at time 0 of this sequence. At 1.9 seconds the history without idB is
    // still in use; at 2.0 the interval is over and the file is read again.
    clock.advance(1.9);
    EXPECT_EQ(test::await(resolver.resolve(b)), std::nullopt);
    clock.advance(0.1);
    EXPECT_EQ(test::await(resolver.resolve(b)), idB);
    EXPECT_EQ(test::await(resolver.resolve(a)), idA);

    // The file goes away: the history is empty at the next look.
    QFile::remove(path);
    clock.advance(2);
    EXPECT_EQ(test::await(resolver.resolve(a)), std::nullopt);
}

TEST(SpotifastTrackResolverTest, AnUnreadableOrOversizedHistoryGivesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.json"));
    test::ManualClock clock;
    SpotifastTrackResolver resolver(path, clock);
    const MusicSnapshot a = spotifastReport(QStringLiteral("One"), QStringLiteral("Ana"), QStringLiteral("First"), 180);
    const QJsonObject good = historyLine(QStringLiteral("spotify:track:") + idA, QStringLiteral("One"),
                                         QStringLiteral("Ana"), QStringLiteral("First"), 180000);

    QJsonObject badTrack = good.value(QStringLiteral("track")).toObject();
    badTrack.insert(QStringLiteral("duration_ms"), QStringLiteral("180000"));
    QJsonObject bad = good;
    bad.insert(QStringLiteral("track"), badTrack);
    QJsonObject noAlbum = good;
    QJsonObject noAlbumTrack = badTrack;
    // The copy came from badTrack, so the numeric duration is restored to leave the missing album
    // as the only defect.
    noAlbumTrack.insert(QStringLiteral("duration_ms"), 180000);
    noAlbumTrack.remove(QStringLiteral("album"));
    noAlbum.insert(QStringLiteral("track"), noAlbumTrack);

    const QByteArray valid = history({good});
    // Loading is all or nothing: one undecodable line discards its good neighbour, whichever comes
    // first, whereas match merely skips an entry with an unusable URI. The size cases pad valid
    // JSON with trailing spaces, which JSON permits, so only length decides: 8,000,000 bytes still
    // load and 9,000,000 do not.
    const struct {
        const char* name;
        QByteArray bytes;
        bool matches;
    } cases[] = {
        {"valid", valid, true},
        {"a mistyped member spoils the file", history({good, bad}), false},
        {"a missing member spoils the file", history({noAlbum, good}), false},
        {"not an array", QJsonDocument(good).toJson(), false},
        {"not JSON", QByteArray("[{\"track\":"), false},
        {"empty", QByteArray(), false},
        {"exactly the ceiling", valid + QByteArray(8'000'000 - valid.size(), ' '), true},
        {"over the ceiling", valid + QByteArray(9'000'000 - valid.size(), ' '), false},
    };
    for (const auto& c : cases) {
        write(path, c.bytes);
        // One resolver serves all the cases, so without this step it would keep answering from the
        // previous file. It also shows that a failed load replaces the earlier history, since
        // "valid" matches just before the spoiled files.
        clock.advance(2);
        EXPECT_EQ(test::await(resolver.resolve(a)), c.matches ? std::optional(idA) : std::nullopt) << c.name;
    }
}

/*
 * Checks the parts of the lyrics lookup that need no network: decoding an LRCLIB record, turning
 * it into a timeline, normalizing names, deriving lookup names and cache keys, and choosing the
 * best search record for a song. The helpers build records and snapshots with just a few fields
 * set, so a test can change one field and see what that alone does. Several tests reuse one record
 * through successive steps, so the order of those steps matters. One test changes the default
 * locale of the whole process and has to put it back.
 */
#include "lyrics/LrclibService.h"
#include "support/TimelineTexts.h"

#include <QJsonDocument>
#include <QLocale>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::lineTexts;

namespace {

// Text that is not valid JSON would turn into an empty object here, which is refused like "{}"
// because "instrumental" is missing.
std::optional<LRCLIBResponse> decode(const char* json)
{
    return LRCLIBResponse::fromJson(QJsonDocument::fromJson(json).object());
}

MusicSnapshot snapshot(PlaybackSource source, const QString& title, const QString& artist, const QString& album = {},
                       double duration = 0)
{
    MusicSnapshot s;
    s.source = source;
    s.title = title;
    s.artist = artist;
    s.album = album;
    s.duration = duration;
    return s;
}

// Album, duration and lyrics stay unset, so such a record earns points for its title and artist
// alone until a test adds more.
LRCLIBResponse record(const QString& title, const QString& artist)
{
    LRCLIBResponse r;
    r.trackName = title;
    r.artistName = artist;
    return r;
}

// The words under the line are what make this a word-timed document; the same line without them is
// not enough to be chosen.
const QString wordTimedDocument = QStringLiteral(
    "lines:\n  - text: Hi\n    start_ms: 0\n    end_ms: 1000\n    words:\n      - text: Hi\n        start_ms: 0\n");

} // namespace

TEST(LrclibRecordsTest, DecodesRecordsStrictly)
{
    // Null stands for an absent value in albumName and lyricsfile, and the unknown keys "id" and
    // "extra" do no harm.
    const std::optional<LRCLIBResponse> full = decode(
        R"({"id":7,"trackName":"Song","artistName":"Artist","albumName":null,"duration":212.5,"instrumental":false,
            "hasWordSync":true,"plainLyrics":"a","syncedLyrics":"[00:01]a","lyricsfile":null,"extra":[1]})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->trackName, QStringLiteral("Song"));
    EXPECT_EQ(full->artistName, QStringLiteral("Artist"));
    EXPECT_FALSE(full->albumName);
    EXPECT_EQ(full->duration, 212.5);
    EXPECT_FALSE(full->instrumental);
    EXPECT_EQ(full->hasWordSync, true);
    EXPECT_EQ(full->plainLyrics, QStringLiteral("a"));
    EXPECT_FALSE(full->lyricsfile);

    // "instrumental" is the one required field; a record with nothing else decodes.
    EXPECT_TRUE(decode(R"({"instrumental":true})"));
    // "instrumental" must be a real boolean, so null, a string and 0 are refused. For the optional
    // fields a value of the wrong type refuses the whole record instead of being dropped.
    for (const char* refused : {
             R"({})",
             R"({"instrumental":null})",
             R"({"instrumental":"false"})",
             R"({"instrumental":0})",
             R"({"instrumental":false,"trackName":5})",
             R"({"instrumental":false,"duration":"212"})",
             R"({"instrumental":false,"hasWordSync":"yes"})",
             R"({"instrumental":false,"syncedLyrics":["a"]})",
         }) {
        EXPECT_FALSE(decode(refused)) << refused;
    }
}

TEST(LrclibRecordsTest, ChoosesTheBestFormOfARecord)
{
    // The instrumental flag comes before the lyrics: the synced text is ignored and the timeline
    // has no lines.
    LRCLIBResponse r;
    r.instrumental = true;
    r.syncedLyrics = QStringLiteral("[00:01]sung");
    LyricsTimeline t = LyricsService::timeline(r, 100);
    EXPECT_EQ(t.kind, LyricSyncKind::staticText);
    EXPECT_TRUE(t.lines.isEmpty());
    EXPECT_EQ(t.provider, QStringLiteral("LRCLIB \u00B7 Instrumental"));

    // Both forms are present with different texts, so getting "Hi" and not "sung" shows that the
    // word-timed document is tried first.
    r = {};
    r.lyricsfile = wordTimedDocument;
    r.syncedLyrics = QStringLiteral("[00:01]sung");
    t = LyricsService::timeline(r, 100);
    EXPECT_EQ(t.kind, LyricSyncKind::word);
    EXPECT_EQ(lineTexts(t), QStringList{QStringLiteral("Hi")});

    // A document whose lines have no words gives way; so does an empty one.
    r.lyricsfile = QStringLiteral("lines:\n  - text: Hi\n    start_ms: 0\n    end_ms: 1000\n");
    t = LyricsService::timeline(r, 100);
    EXPECT_EQ(t.kind, LyricSyncKind::line);
    EXPECT_EQ(lineTexts(t), QStringList{QStringLiteral("sung")});
    // The synced line starts at 1 s; the duration of 100 passed to timeline() is later than 1 + 4,
    // so it sets the end.
    EXPECT_DOUBLE_EQ(*t.lines[0].end, 100);

    // Empty synced text counts as none, so the choice moves on to the plain lyrics. The document
    // without words is still in the record and is passed over again.
    r.syncedLyrics = QString();
    r.plainLyrics = QStringLiteral("plain one\nplain two");
    t = LyricsService::timeline(r, 100);
    EXPECT_EQ(t.kind, LyricSyncKind::staticText);
    EXPECT_EQ(t.provider, QStringLiteral("LRCLIB"));
    EXPECT_EQ(lineTexts(t), (QStringList{QStringLiteral("plain one"), QStringLiteral("plain two")}));

    // Synced text in which no line parses still decides.
    r.syncedLyrics = QStringLiteral("no tags here");
    // The plain lyrics from the step before are still set. The empty result shows that the
    // presence of synced text decides, not the number of lines parsed from it.
    t = LyricsService::timeline(r, 100);
    EXPECT_EQ(t.kind, LyricSyncKind::line);
    EXPECT_TRUE(t.lines.isEmpty());

    // With no usable form the provider is empty too, unlike the "LRCLIB" given with plain lyrics.
    r = {};
    r.plainLyrics = QString();
    t = LyricsService::timeline(r, 100);
    EXPECT_EQ(t.kind, LyricSyncKind::staticText);
    EXPECT_TRUE(t.lines.isEmpty());
    EXPECT_EQ(t.provider, QString());
}

TEST(LrclibRecordsTest, FallbackMakesTrimmedUntimedLines)
{
    // CR LF counts as one break, the blank line is dropped and the spaces around "b" are trimmed.
    LyricsTimeline t = LyricsService::fallback(u"a\r\n\r\n  b  \n", QStringLiteral("P"));
    EXPECT_EQ(lineTexts(t), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(t.kind, LyricSyncKind::staticText);
    EXPECT_EQ(t.provider, QStringLiteral("P"));
    for (const LyricLine& line : t.lines) {
        EXPECT_FALSE(line.start);
        EXPECT_FALSE(line.end);
    }
    // Each character between the words is a line break of its own. The tab after "seven" is
    // trimmed, and the no-break space leaves a blank line that is dropped, so seven lines remain.
    t = LyricsService::fallback(u"one\vtwo\fthree\rfour\u0085five\u2028six\u2029seven\t\n\u00A0\n", QString());
    EXPECT_EQ(t.lines.size(), 7);
    EXPECT_EQ(t.lines.last().text, QStringLiteral("seven"));
    EXPECT_TRUE(LyricsService::fallback(u"", QString()).lines.isEmpty());
}

TEST(LrclibRecordsTest, NormalizesWithoutRegardToTheLocale)
{
    const QLocale before;
    // Turkish lower-cases a plain "I" to a dotless "ı". A conversion that followed the default
    // locale would change IDIOT and DIYARBAKIR and fail the cases below.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    struct Case {
        const char16_t* text;
        const char16_t* form;
    };
    // Accents go, letters become lower case, and a run of other characters becomes one space that
    // is trimmed at the ends. Full-width letters and the circled digit turn into their plain
    // forms. The Cyrillic "й" also loses its mark and becomes "и". Text already in this form stays
    // as it is, and "---" leaves nothing.
    const Case cases[] = {
        {u"Cr\u00E8me Br\u00FBl\u00E9e \u2013 No\u00EBl (Live)", u"creme brulee noel live"},
        {u"creme brulee noel live", u"creme brulee noel live"},
        {u"  IDIOT\u2019s   Guide!! ", u"idiot s guide"},
        {u"\u0130stanbul DIYARBAKIR", u"istanbul diyarbakir"},
        {u"\uFF21\uFF22\uFF23 \u2460", u"abc 1"},
        {u"\u0427\u0430\u0439\u043A\u043E\u0432\u0441\u043A\u0438\u0439",
         u"\u0447\u0430\u0438\u043A\u043E\u0432\u0441\u043A\u0438\u0438"},
        {u"---", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LyricsService::normalized(QStringView(c.text)), QString::fromUtf16(c.form))
            << QString::fromUtf16(c.text).toStdString();
    }
    // The default locale belongs to the process, so later tests would otherwise run under Turkish.
    // The loop uses EXPECT, which does not return early, so this line is reached after a mismatch.
    QLocale::setDefault(before);
}

TEST(LrclibRecordsTest, CleansUpNowPlayingTitlesAndTopicArtists)
{
    struct Case {
        PlaybackSource source;
        const char* title;
        const char* artist;
        const char* lookupTitle;
        const char* lookupArtist;
    };
    // Only the system source is cleaned up; Spotify and Apple Music names pass through unchanged.
    // The title is split when the artist is empty or exactly "Unknown artist", and the lower-case
    // spelling does not count. The split is at the first " - ", so "A - B - C" gives artist "A"
    // and title "B - C". Labels such as "(HD)" are dropped while "(Live)" stays.
    const Case cases[] = {
        {PlaybackSource::system, "Artist - Song (Official Music Video)", "Unknown artist", "Song", "Artist"},
        {PlaybackSource::system, "Song", "Artist - Topic", "Song", "Artist"},
        {PlaybackSource::system, "Song", "Artist-topic", "Song", "Artist"},
        {PlaybackSource::system, "Song [Lyrics] (HD) (4K) [Visualizer] (official audio)", "A", "Song", "A"},
        {PlaybackSource::system, "Song (Live)", "A", "Song (Live)", "A"},
        {PlaybackSource::system, "A - B - C [Official Video]", "", "B - C", "A"},
        {PlaybackSource::system, "A - B", "Someone", "A - B", "Someone"},
        {PlaybackSource::system, "A - B", "unknown artist", "A - B", "unknown artist"},
        {PlaybackSource::system, "Topic Song", "  Band  ", "Topic Song", "Band"},
        {PlaybackSource::spotify, "Artist - Song (Official Music Video)", "Unknown artist",
         "Artist - Song (Official Music Video)", "Unknown artist"},
        {PlaybackSource::appleMusic, "Song", "X - Topic", "Song", "X - Topic"},
    };
    for (const Case& c : cases) {
        const LyricsService::LookupFields fields =
            LyricsService::lookupFields(snapshot(c.source, QString::fromUtf8(c.title), QString::fromUtf8(c.artist)));
        EXPECT_EQ(fields.title, QString::fromUtf8(c.lookupTitle)) << c.title;
        EXPECT_EQ(fields.artist, QString::fromUtf8(c.lookupArtist)) << c.title;
    }
}

TEST(LrclibRecordsTest, KeysBySongAndWholeSeconds)
{
    // A control character parts the fields, so that text moving from the end of one name to the
    // start of the next still gives a different key.
    const QChar us(0x1F);
    const QString base = QStringLiteral("Song") + us + QStringLiteral("Artist") + us + QStringLiteral("Album") + us;
    struct Case {
        double duration;
        const char* seconds;
    };
    // Halves round away from zero: 212.5 gives 213 and -2.5 gives -3. NaN, infinity and a number
    // too large for an integer all give 0.
    const Case cases[] = {{212.5, "213"},      {212.49, "212"}, {0, "0"},    {-2.5, "-3"},
                          {std::nan(""), "0"}, {INFINITY, "0"}, {1e300, "0"}};
    for (const Case& c : cases) {
        EXPECT_EQ(LyricsService::cacheKey(snapshot(PlaybackSource::spotify, QStringLiteral("Song"),
                                                   QStringLiteral("Artist"), QStringLiteral("Album"), c.duration)),
                  base + QLatin1String(c.seconds))
            << c.duration;
    }
    // The key uses the lookup fields.
    EXPECT_EQ(LyricsService::cacheKey(snapshot(PlaybackSource::system, QStringLiteral("Artist - Song (HD)"), QString(),
                                               QStringLiteral("Album"), 1)),
              base + QLatin1String("1"));
}

TEST(LrclibRecordsTest, MatchesSearchRecordsByTitleAndArtistAndScoresThem)
{
    // Names are compared in normalized form, so "Noël" here equals "noel" and "Noel" in the
    // records.
    const MusicSnapshot wanted =
        snapshot(PlaybackSource::spotify, QStringLiteral("Noël"), QStringLiteral("Band"), QStringLiteral("Album"), 200);

    // The record's artist may be longer (a featured artist), never shorter.
    LRCLIBResponse featured = record(QStringLiteral("noel"), QStringLiteral("Band feat. Guest"));
    LRCLIBResponse shorter = record(QStringLiteral("Noel"), QStringLiteral("Ban"));
    LRCLIBResponse otherTitle = record(QStringLiteral("Noel Live"), QStringLiteral("Band"));
    LRCLIBResponse nameless = record(QString(), QStringLiteral("Band"));
    // This makes the title absent, which is not the same as the empty title it was built with.
    nameless.trackName.reset();
    // The matching record stands last, so the three others have to be skipped and not merely
    // outscored by position.
    EXPECT_EQ(LyricsService::bestMatch({shorter, otherTitle, nameless, featured}, wanted)->artistName,
              featured.artistName);
    EXPECT_FALSE(LyricsService::bestMatch({shorter, otherTitle, nameless}, wanted));

    // Scores: exact title 12, exact artist 10, album 3, duration 6 or 3,
    // lyricsfile 4 or synced text 2.
    LRCLIBResponse full = record(QStringLiteral("Noel"), QStringLiteral("Band"));
    full.albumName = QStringLiteral("ALBUM");
    // 2.5 s away from the wanted 200 earns the full 6 points, and "ALBUM" matches "Album" without
    // regard to case.
    full.duration = 202.5;
    full.lyricsfile = QStringLiteral("x");
    EXPECT_EQ(LyricsService::score(full, wanted), 12 + 10 + 3 + 6 + 4);
    // 8 s away still earns 3. The empty lyricsfile earns nothing, so the synced text gets its 2
    // points instead.
    full.duration = 208;
    full.lyricsfile = QString();
    full.syncedLyrics = QStringLiteral("x");
    EXPECT_EQ(LyricsService::score(full, wanted), 12 + 10 + 3 + 3 + 2);
    // 8.5 s away earns nothing for the duration, while the other points stay.
    full.duration = 208.5;
    EXPECT_EQ(LyricsService::score(full, wanted), 12 + 10 + 3 + 2);
    // A longer artist that contains the wanted one earns 5 in place of 10.
    EXPECT_EQ(LyricsService::score(featured, wanted), 12 + 5);
    // A title that contains the wanted one earns 6 here, yet bestMatch refuses the same record:
    // the score ranks records but does not decide whether they match.
    EXPECT_EQ(LyricsService::score(otherTitle, wanted), 6 + 10);
    EXPECT_EQ(LyricsService::score(nameless, wanted), 10);

    // A strictly higher score replaces the best; at equal scores the earlier stays.
    LRCLIBResponse first = record(QStringLiteral("Noel"), QStringLiteral("Band"));
    first.plainLyrics = QStringLiteral("first");
    // The copy keeps title and artist, so both records score 12 + 10 = 22 and only their order can
    // decide.
    LRCLIBResponse second = first;
    second.plainLyrics = QStringLiteral("second");
    LRCLIBResponse better = first;
    better.plainLyrics = QStringLiteral("better");
    // Synced text adds 2, which makes 24 against 22. The record stands in the middle below, so it
    // has to replace the one before it and withstand the one after it.
    better.syncedLyrics = QStringLiteral("[00:01]x");
    EXPECT_EQ(LyricsService::bestMatch({first, second}, wanted)->plainLyrics, QStringLiteral("first"));
    EXPECT_EQ(LyricsService::bestMatch({first, better, second}, wanted)->plainLyrics, QStringLiteral("better"));

    // Without a wanted artist nothing matches.
    EXPECT_FALSE(
        LyricsService::bestMatch({first}, snapshot(PlaybackSource::appleMusic, QStringLiteral("Noel"), QString())));
}

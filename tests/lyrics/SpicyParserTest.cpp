/*
 * Feeds JSON replies to SpicyLyricsService::parse and checks the timeline, the background and
 * alignment sets, the credits and the errors that come out. Three replies come from test data
 * files, with word times, line times and no times; others are built in code by body, lineBody and
 * community, which let a test change one part of a good reply. The order of checks matters: the
 * recording id comes before the shape, and the credits before the lines. failureOf reduces a
 * failure to a short string so that a table of cases can test that order.
 */
#include "lyrics/SpicyLyricsError.h"
#include "lyrics/SpicyLyricsService.h"
#include "support/TestData.h"
#include "support/TimelineTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::lineTexts;

namespace {

// The id has letters in both cases, so a lower-cased copy differs from it and shows that the
// comparison is case-sensitive.
const QString ID = QStringLiteral("0123456789abcdefABCDEF");

Endpoints endpoints()
{
    Endpoints e;
    e.spicyProfileSite = QUrl(QStringLiteral("https://profiles.spicy.test"));
    return e;
}

// Gives the first line with this text as a reference into result, so the result must outlive it. A
// missing line throws, which fails the test at once.
const LyricLine& line(const SpicyLyricsResult& result, const QString& text)
{
    for (const auto& l : result.timeline.lines) {
        if (l.text == text) {
            return l;
        }
    }
    throw std::runtime_error("no such line");
}

// A body around `lyrics`, the members of Body.
QByteArray body(const QJsonObject& lyrics)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("Body"), lyrics}}).toJson();
}

QJsonObject lineBody(QJsonObject extra = {})
{
    // A Line reply that parses as it stands: one line from 1 to 2 and, as it names no source, the
    // single credit "Lyrics: Unknown".
    QJsonObject lyrics{
        {QStringLiteral("id"), ID},
        {QStringLiteral("Type"), QStringLiteral("Line")},
        {QStringLiteral("Content"),
         QJsonArray{QJsonObject{{QStringLiteral("Text"), QStringLiteral("only")},
                                {QStringLiteral("StartTime"), 1},
                                {QStringLiteral("EndTime"), 2}}}},
    };
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        // insert replaces a member of the same name, so a case can swap the id or the content but
        // cannot take a member away; the reply without an id is built separately.
        lyrics.insert(it.key(), it.value());
    }
    return lyrics;
}

QJsonObject community(const QJsonValue& uploader, std::optional<QJsonValue> maker = std::nullopt)
{
    QJsonObject attribution{{QStringLiteral("Uploader"), uploader}};
    // Without a maker the member is left out, which is allowed; a maker of the wrong type is an
    // error. The source set below is what makes the attribution required.
    if (maker) {
        attribution.insert(QStringLiteral("Maker"), *maker);
    }
    return lineBody({{QStringLiteral("source"), QStringLiteral("spicy_lyrics")},
                     {QStringLiteral("UploadAttribution"), attribution}});
}

// The error a body makes: the sentence, "mismatch" or "json".
QString failureOf(const QByteArray& data)
{
    // The two expected error types become text and a body that parses becomes "no error", so a
    // wrong outcome shows as a plain string difference. Any other exception escapes and fails the
    // test.
    try {
        SpicyLyricsService::parse(data, ID, endpoints());
    } catch (const SpicyLyricsError& e) {
        return e.isMismatchedRecording() ? QStringLiteral("mismatch") : e.message();
    } catch (const JsonReadError&) {
        return QStringLiteral("json");
    }
    return QStringLiteral("no error");
}

} // namespace

TEST(SpicyParserTest, SyllableRepliesGiveWordsBackgroundVocalsAndCredits)
{
    const SpicyLyricsResult result = SpicyLyricsService::parse(test::testData("spicy-syllable.json"), ID, endpoints());

    EXPECT_EQ(result.timeline.kind, LyricSyncKind::word);
    EXPECT_EQ(result.timeline.provider, QStringLiteral("Spicy Lyrics"));
    // After "yeah" the lines follow their start times: 6 for "ok", 10 for the lead, then 10.25 and
    // 11.5 for its background vocals.
    EXPECT_EQ(lineTexts(result.timeline),
              QStringList({QStringLiteral("yeah"), QStringLiteral("ok"), QStringLiteral("Hello world"),
                           QStringLiteral("ooh"), QStringLiteral("ah")}));

    const LyricLine& lead = line(result, QStringLiteral("Hello world"));
    EXPECT_EQ(lead.start, 10);
    EXPECT_EQ(lead.end, 12);
    ASSERT_EQ(lead.words.size(), 3);
    // Spacing is carried by the words: "Hel" has no trailing space and runs into "lo ", which ends
    // the first word. The line text is the words joined, without the last space.
    EXPECT_EQ(lead.words[0].text, QStringLiteral("Hel"));
    EXPECT_EQ(lead.words[1].text, QStringLiteral("lo "));
    EXPECT_EQ(lead.words[2].text, QStringLiteral("world "));
    EXPECT_EQ(lead.words[1].start, 10.5);
    EXPECT_EQ(lead.words[1].end, 11);

    // Group times win; without them the words' times serve; an end before
    // the start is kept as given.
    EXPECT_EQ(line(result, QStringLiteral("ooh")).start, 10.25);
    EXPECT_EQ(line(result, QStringLiteral("ooh")).end, 11);
    EXPECT_EQ(line(result, QStringLiteral("ah")).start, 11.5);
    EXPECT_EQ(line(result, QStringLiteral("ah")).end, 11);
    // Only the one well-formed syllable survives; an equal start and end is fine.
    const LyricLine& ok = line(result, QStringLiteral("ok"));
    ASSERT_EQ(ok.words.size(), 1);
    EXPECT_EQ(ok.start, 6);
    EXPECT_EQ(ok.end, 6);

    const QUuid leadID = lead.id;
    const QUuid ooh = line(result, QStringLiteral("ooh")).id;
    const QUuid ah = line(result, QStringLiteral("ah")).id;
    const QUuid yeah = line(result, QStringLiteral("yeah")).id;
    // "yeah" counts as a background line although it has no entry in backgroundParents, so code
    // that looks up a parent must allow for none.
    EXPECT_EQ(result.backgroundLineIDs, QSet<QUuid>({ooh, ah, yeah}));
    EXPECT_EQ(result.backgroundParents, (QHash<QUuid, QUuid>{{ooh, leadID}, {ah, leadID}}));
    EXPECT_EQ(result.oppositeAlignedLineIDs, QSet<QUuid>({leadID, ooh, ah}));

    // The order is part of the check: source, writers, then uploader. A maker would come last.
    const QList<SpicyCredit> credits{
        {QStringLiteral("Lyrics: Spicy Lyrics"), std::nullopt},
        {QStringLiteral("Written by: A, B"), std::nullopt},
        {QStringLiteral("Uploader: uploader1"), QUrl(QStringLiteral("https://profiles.example/u1"))},
    };
    EXPECT_EQ(result.credits, credits);
}

TEST(SpicyParserTest, LineRepliesSortStablyAndSkipBadItems)
{
    const SpicyLyricsResult result = SpicyLyricsService::parse(test::testData("spicy-line.json"), ID, endpoints());
    EXPECT_EQ(result.timeline.kind, LyricSyncKind::line);
    EXPECT_EQ(result.timeline.provider, QStringLiteral("Spotify"));
    EXPECT_EQ(lineTexts(result.timeline),
              QStringList({QStringLiteral("three a"), QStringLiteral("three b"), QStringLiteral("five")}));
    EXPECT_EQ(line(result, QStringLiteral("three b")).start, 3);
    // A line that starts and ends at 3 is kept. Only an end before the start makes a Line item
    // invalid.
    EXPECT_EQ(line(result, QStringLiteral("three b")).end, 3);
    EXPECT_TRUE(line(result, QStringLiteral("five")).words.isEmpty());
    EXPECT_EQ(result.oppositeAlignedLineIDs, QSet<QUuid>({line(result, QStringLiteral("three a")).id}));
    EXPECT_TRUE(result.backgroundLineIDs.isEmpty());
    // A number among the writers drops the writers credit.
    EXPECT_EQ(result.credits, QList<SpicyCredit>({{QStringLiteral("Lyrics: Spotify"), std::nullopt}}));
}

TEST(SpicyParserTest, StaticRepliesKeepTheirOrderAndHaveNoTimes)
{
    const SpicyLyricsResult result = SpicyLyricsService::parse(test::testData("spicy-static.json"), ID, endpoints());
    EXPECT_EQ(result.timeline.kind, LyricSyncKind::staticText);
    EXPECT_EQ(result.timeline.provider, QStringLiteral("Apple Music"));
    EXPECT_EQ(lineTexts(result.timeline),
              QStringList({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    for (const auto& l : result.timeline.lines) {
        // Static lines carry no value rather than zero, so they cannot be taken for lines at the
        // very start of the song.
        EXPECT_FALSE(l.start.has_value());
        EXPECT_FALSE(l.end.has_value());
    }
    EXPECT_EQ(result.oppositeAlignedLineIDs, QSet<QUuid>({line(result, QStringLiteral("second")).id}));
    EXPECT_EQ(result.credits, QList<SpicyCredit>({{QStringLiteral("Lyrics: Apple Music"), std::nullopt}}));
}

TEST(SpicyParserTest, EveryLineAndWordGetsItsOwnID)
{
    const SpicyLyricsResult a = SpicyLyricsService::parse(test::testData("spicy-syllable.json"), ID, endpoints());
    // The same reply is parsed twice, so ids derived from text or position would repeat and leave
    // the set smaller than the count.
    const SpicyLyricsResult b = SpicyLyricsService::parse(test::testData("spicy-syllable.json"), ID, endpoints());
    QSet<QUuid> ids;
    int count = 0;
    for (const auto* result : {&a, &b}) {
        for (const auto& l : result->timeline.lines) {
            ids.insert(l.id);
            ++count;
            for (const auto& w : l.words) {
                ids.insert(w.id);
                ++count;
            }
        }
    }
    EXPECT_EQ(ids.size(), count);
    // A default-constructed QUuid is the null id, which would mean that a line or word was given
    // none.
    EXPECT_FALSE(ids.contains(QUuid()));
}

TEST(SpicyParserTest, SourcesAndWritersMakeTheirCredits)
{
    const auto credits = [](QJsonObject extra) {
        return SpicyLyricsService::parse(body(lineBody(std::move(extra))), ID, endpoints()).credits;
    };
    EXPECT_EQ(credits({}), QList<SpicyCredit>({{QStringLiteral("Lyrics: Unknown"), std::nullopt}}));
    EXPECT_EQ(SpicyLyricsService::parse(body(lineBody()), ID, endpoints()).timeline.provider,
              QStringLiteral("Unknown"));
    // The parser does not know this spelling as a source, so it falls back to Unknown, just as it
    // does for a missing or numeric source.
    EXPECT_EQ(credits({{QStringLiteral("source"), QStringLiteral("Spotify")}}).first().label,
              QStringLiteral("Lyrics: Unknown"));
    EXPECT_EQ(credits({{QStringLiteral("source"), 3}}).first().label, QStringLiteral("Lyrics: Unknown"));
    // Trimming covers Unicode white space: the em space before Jane and the line separator after
    // it go, and the name made of a tab and a line break is dropped.
    EXPECT_EQ(credits({{QStringLiteral("SongWriters"),
                        QJsonArray{QStringLiteral("\t\n"), QString::fromUtf8("\u2003Jane\u2028")}}}),
              QList<SpicyCredit>({{QStringLiteral("Lyrics: Unknown"), std::nullopt},
                                  {QStringLiteral("Written by: Jane"), std::nullopt}}));
    // With no name left after trimming there is no writers credit at all, so only the source
    // credit is counted.
    EXPECT_EQ(credits({{QStringLiteral("SongWriters"), QJsonArray{QStringLiteral(" "), QStringLiteral("")}}}).size(),
              1);
    // The writers must be an array; a bare string gives no credit and no error.
    EXPECT_EQ(credits({{QStringLiteral("SongWriters"), QStringLiteral("A")}}).size(), 1);
}

TEST(SpicyParserTest, CommunityProfileLinks)
{
    // An http url does not stop the numeric id from making the profile link.
    const auto uploaderHttp = QJsonObject{{QStringLiteral("username"), QStringLiteral("u")},
                                          {QStringLiteral("url"), QStringLiteral("http://profiles.example/u")},
                                          {QStringLiteral("id"), QStringLiteral("123")}};
    // The http url is not used as a link. The id, which is all digits, is put after /uid/ on the
    // profile site instead.
    EXPECT_EQ(
        SpicyLyricsService::parse(body(community(uploaderHttp)), ID, endpoints()).credits.last(),
        (SpicyCredit{QStringLiteral("Uploader: u"), QUrl(QStringLiteral("https://profiles.spicy.test/uid/123"))}));

    // The maker has no id, but its https url is enough for a link. The spaces around the name are
    // trimmed.
    const auto maker = QJsonObject{{QStringLiteral("username"), QStringLiteral(" m ")},
                                   {QStringLiteral("url"), QStringLiteral("https://elsewhere.example/m")}};
    const auto result = SpicyLyricsService::parse(body(community(uploaderHttp, maker)), ID, endpoints());
    ASSERT_EQ(result.credits.size(), 3);
    EXPECT_EQ(result.credits[2],
              (SpicyCredit{QStringLiteral("Maker: m"), QUrl(QStringLiteral("https://elsewhere.example/m"))}));

    // Without a configured profile site an id alone makes no link.
    Endpoints unset;
    // A creator without a link fails the whole parse, rather than giving a credit with no url.
    EXPECT_THROW(SpicyLyricsService::parse(body(community(uploaderHttp)), ID, unset), SpicyLyricsError);
}

TEST(SpicyParserTest, FailuresComeInTheirOrderOfChecks)
{
    const QString unsupported = QStringLiteral("Spicy Lyrics returned an unsupported or mismatched response.");
    const QString noLines = QStringLiteral("No supported lyric lines in the response.");
    const QJsonObject withoutID{{QStringLiteral("Type"), QStringLiteral("Line")},
                                {QStringLiteral("Content"), QJsonArray{}}};
    // The only line starts at 2 and ends at 1, so it is skipped and nothing is left, though the
    // body is otherwise valid.
    const auto emptyLines = lineBody({{QStringLiteral("Content"),
                                       QJsonArray{QJsonObject{{QStringLiteral("Text"), QStringLiteral("x")},
                                                              {QStringLiteral("StartTime"), 2},
                                                              {QStringLiteral("EndTime"), 1}}}}});
    const auto noUsername = QJsonObject{{QStringLiteral("username"), QStringLiteral("  ")},
                                        {QStringLiteral("url"), QStringLiteral("https://p.example/u")}};
    const auto goodUploader = QJsonObject{{QStringLiteral("username"), QStringLiteral("u")},
                                          {QStringLiteral("url"), QStringLiteral("https://p.example/u")}};

    struct Case {
        const char* name;
        QByteArray data;
        QString expected;
    };
    // Some cases break more than one rule, and the expected text shows which check speaks first.
    // With id "x" and type "bad" the answer is the mismatch; with neither attribution nor content
    // it is the attribution. Incomplete JSON and a bare number at the top fail as unreadable,
    // while an array at the top is read and then refused as unsupported.
    const std::vector<Case> cases{
        {"not json", "{\"Body\":", QStringLiteral("json")},
        {"top-level scalar", "1", QStringLiteral("json")},
        {"id differs in case", body(lineBody({{QStringLiteral("id"), ID.toLower()}})), QStringLiteral("mismatch")},
        {"mismatch before shape",
         body(
             QJsonObject{{QStringLiteral("id"), QStringLiteral("x")}, {QStringLiteral("Type"), QStringLiteral("bad")}}),
         QStringLiteral("mismatch")},
        {"root array", "[1]", unsupported},
        {"body not an object", QJsonDocument(QJsonObject{{QStringLiteral("Body"), QJsonArray{}}}).toJson(),
         unsupported},
        {"no id", body(withoutID), unsupported},
        {"numeric id", body(lineBody({{QStringLiteral("id"), 5}})), unsupported},
        {"lower-case type", body(lineBody({{QStringLiteral("Type"), QStringLiteral("line")}})), unsupported},
        {"string among content",
         body(lineBody({{QStringLiteral("Content"), QJsonArray{QJsonObject{}, QStringLiteral("text")}}})), unsupported},
        {"content not an array", body(lineBody({{QStringLiteral("Content"), QJsonObject{}}})), unsupported},
        {"community without attribution", body(lineBody({{QStringLiteral("source"), QStringLiteral("spicy_lyrics")}})),
         QStringLiteral("Community lyrics are missing creator attribution.")},
        {"attribution before lines",
         body(lineBody(
             {{QStringLiteral("source"), QStringLiteral("spicy_lyrics")}, {QStringLiteral("Content"), QJsonArray{}}})),
         QStringLiteral("Community lyrics are missing creator attribution.")},
        {"blank uploader", body(community(noUsername)),
         QStringLiteral("Community lyrics are missing uploader attribution.")},
        {"uploader not an object", body(community(QStringLiteral("u"))),
         QStringLiteral("Community lyrics are missing uploader attribution.")},
        {"maker a string", body(community(goodUploader, QJsonValue(QStringLiteral("m")))),
         QStringLiteral("Community lyrics are missing maker attribution.")},
        {"uploader without link",
         body(community(QJsonObject{{QStringLiteral("username"), QStringLiteral("u")},
                                    {QStringLiteral("url"), QStringLiteral("http://p.example/u")}})),
         QStringLiteral("Community lyrics are missing a uploader profile link.")},
        {"uploader with mixed id",
         body(community(QJsonObject{{QStringLiteral("username"), QStringLiteral("u")},
                                    {QStringLiteral("id"), QStringLiteral("12a")}})),
         QStringLiteral("Community lyrics are missing a uploader profile link.")},
        {"maker without link",
         body(community(goodUploader, QJsonObject{{QStringLiteral("username"), QStringLiteral("m")}})),
         QStringLiteral("Community lyrics are missing a maker profile link.")},
        {"no lines", body(emptyLines), noLines},
        {"no lines with good credits", body([&] {
             // The credits are complete here, so parsing gets as far as the lines. The one Vocal
             // item has no Lead and yields none.
             QJsonObject o = community(goodUploader);
             o.insert(QStringLiteral("Content"),
                      QJsonArray{QJsonObject{{QStringLiteral("Type"), QStringLiteral("Vocal")}}});
             o.insert(QStringLiteral("Type"), QStringLiteral("Syllable"));
             return o;
         }()),
         noLines},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf(c.data), c.expected) << c.name;
    }
}

TEST(SpicyParserTest, MismatchHasItsSentence)
{
    try {
        // Only the first digit differs from ID, so an id of the right length and form is still a
        // mismatch.
        SpicyLyricsService::parse(body(lineBody({{QStringLiteral("id"), QStringLiteral("1123456789abcdefABCDEF")}})),
                                  ID, endpoints());
        FAIL() << "no error";
    } catch (const SpicyLyricsError& e) {
        // The kind and the sentence are both checked here because failureOf reports a mismatch
        // without its sentence.
        EXPECT_EQ(e.kind(), SpicyLyricsError::Kind::mismatchedRecording);
        EXPECT_EQ(e.message(), QStringLiteral("Spicy Lyrics returned a mismatched recording."));
    }
}

TEST(SpicyParserTest, AGroupWhoseSyllablesAreNotAllObjectsMakesNoLine)
{
    const QJsonObject good{{QStringLiteral("Text"), QStringLiteral("kept")},
                           {QStringLiteral("StartTime"), 1},
                           {QStringLiteral("EndTime"), 2}};
    // The first item's lead has a stray string beside a good syllable, and the whole group is
    // dropped rather than the good part kept. In the second item the number 3 spoils only the
    // Background; its lead still makes a line.
    const QJsonArray content{
        QJsonObject{{QStringLiteral("Type"), QStringLiteral("Vocal")},
                    {QStringLiteral("Lead"),
                     QJsonObject{{QStringLiteral("Syllables"), QJsonArray{good, QStringLiteral("stray")}}}}},
        QJsonObject{{QStringLiteral("Type"), QStringLiteral("Vocal")},
                    {QStringLiteral("Lead"), QJsonObject{{QStringLiteral("Syllables"), QJsonArray{good}}}},
                    {QStringLiteral("Background"),
                     QJsonArray{QJsonObject{{QStringLiteral("Syllables"), QJsonArray{good}}}, 3}}},
    };
    const auto result = SpicyLyricsService::parse(body(QJsonObject{{QStringLiteral("id"), ID},
                                                                   {QStringLiteral("Type"), QStringLiteral("Syllable")},
                                                                   {QStringLiteral("Content"), content}}),
                                                  ID, endpoints());
    // Only the second item's lead: its Background is not an array of objects.
    EXPECT_EQ(lineTexts(result.timeline), QStringList({QStringLiteral("kept")}));
    EXPECT_TRUE(result.backgroundLineIDs.isEmpty());
}

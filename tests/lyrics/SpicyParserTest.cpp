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

const QString ID = QStringLiteral("0123456789abcdefABCDEF");

Endpoints endpoints()
{
    Endpoints e;
    e.spicyProfileSite = QUrl(QStringLiteral("https://profiles.spicy.test"));
    return e;
}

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
    return QJsonDocument(QJsonObject{{"Body", lyrics}}).toJson();
}

QJsonObject lineBody(QJsonObject extra = {})
{
    QJsonObject lyrics{
        {"id", ID},
        {"Type", "Line"},
        {"Content", QJsonArray{QJsonObject{{"Text", "only"}, {"StartTime", 1}, {"EndTime", 2}}}},
    };
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        lyrics.insert(it.key(), it.value());
    }
    return lyrics;
}

QJsonObject community(const QJsonValue& uploader, std::optional<QJsonValue> maker = std::nullopt)
{
    QJsonObject attribution{{"Uploader", uploader}};
    if (maker) {
        attribution.insert("Maker", *maker);
    }
    return lineBody({{"source", "spicy_lyrics"}, {"UploadAttribution", attribution}});
}

// The error a body makes: the sentence, "mismatch" or "json".
QString failureOf(const QByteArray& data)
{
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
    EXPECT_EQ(result.timeline.provider, "Spicy Lyrics");
    EXPECT_EQ(lineTexts(result.timeline), QStringList({"yeah", "ok", "Hello world", "ooh", "ah"}));

    const LyricLine& lead = line(result, "Hello world");
    EXPECT_EQ(lead.start, 10);
    EXPECT_EQ(lead.end, 12);
    ASSERT_EQ(lead.words.size(), 3);
    EXPECT_EQ(lead.words[0].text, "Hel");
    EXPECT_EQ(lead.words[1].text, "lo ");
    EXPECT_EQ(lead.words[2].text, "world ");
    EXPECT_EQ(lead.words[1].start, 10.5);
    EXPECT_EQ(lead.words[1].end, 11);

    // Group times win; without them the words' times serve; an end before
    // the start is kept as given.
    EXPECT_EQ(line(result, "ooh").start, 10.25);
    EXPECT_EQ(line(result, "ooh").end, 11);
    EXPECT_EQ(line(result, "ah").start, 11.5);
    EXPECT_EQ(line(result, "ah").end, 11);
    // Only the one well-formed syllable survives; an equal start and end is fine.
    const LyricLine& ok = line(result, "ok");
    ASSERT_EQ(ok.words.size(), 1);
    EXPECT_EQ(ok.start, 6);
    EXPECT_EQ(ok.end, 6);

    const QUuid leadID = lead.id;
    const QUuid ooh = line(result, "ooh").id;
    const QUuid ah = line(result, "ah").id;
    const QUuid yeah = line(result, "yeah").id;
    EXPECT_EQ(result.backgroundLineIDs, QSet<QUuid>({ooh, ah, yeah}));
    EXPECT_EQ(result.backgroundParents, (QHash<QUuid, QUuid>{{ooh, leadID}, {ah, leadID}}));
    EXPECT_EQ(result.oppositeAlignedLineIDs, QSet<QUuid>({leadID, ooh, ah}));

    const QList<SpicyCredit> credits{
        {"Lyrics: Spicy Lyrics", std::nullopt},
        {"Written by: A, B", std::nullopt},
        {"Uploader: uploader1", QUrl("https://profiles.example/u1")},
    };
    EXPECT_EQ(result.credits, credits);
}

TEST(SpicyParserTest, LineRepliesSortStablyAndSkipBadItems)
{
    const SpicyLyricsResult result = SpicyLyricsService::parse(test::testData("spicy-line.json"), ID, endpoints());
    EXPECT_EQ(result.timeline.kind, LyricSyncKind::line);
    EXPECT_EQ(result.timeline.provider, "Spotify");
    EXPECT_EQ(lineTexts(result.timeline), QStringList({"three a", "three b", "five"}));
    EXPECT_EQ(line(result, "three b").start, 3);
    EXPECT_EQ(line(result, "three b").end, 3);
    EXPECT_TRUE(line(result, "five").words.isEmpty());
    EXPECT_EQ(result.oppositeAlignedLineIDs, QSet<QUuid>({line(result, "three a").id}));
    EXPECT_TRUE(result.backgroundLineIDs.isEmpty());
    // A number among the writers drops the writers credit.
    EXPECT_EQ(result.credits, QList<SpicyCredit>({{"Lyrics: Spotify", std::nullopt}}));
}

TEST(SpicyParserTest, StaticRepliesKeepTheirOrderAndHaveNoTimes)
{
    const SpicyLyricsResult result = SpicyLyricsService::parse(test::testData("spicy-static.json"), ID, endpoints());
    EXPECT_EQ(result.timeline.kind, LyricSyncKind::staticText);
    EXPECT_EQ(result.timeline.provider, "Apple Music");
    EXPECT_EQ(lineTexts(result.timeline), QStringList({"first", "second", "third"}));
    for (const auto& l : result.timeline.lines) {
        EXPECT_FALSE(l.start.has_value());
        EXPECT_FALSE(l.end.has_value());
    }
    EXPECT_EQ(result.oppositeAlignedLineIDs, QSet<QUuid>({line(result, "second").id}));
    EXPECT_EQ(result.credits, QList<SpicyCredit>({{"Lyrics: Apple Music", std::nullopt}}));
}

TEST(SpicyParserTest, EveryLineAndWordGetsItsOwnID)
{
    const SpicyLyricsResult a = SpicyLyricsService::parse(test::testData("spicy-syllable.json"), ID, endpoints());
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
    EXPECT_FALSE(ids.contains(QUuid()));
}

TEST(SpicyParserTest, SourcesAndWritersMakeTheirCredits)
{
    const auto credits = [](QJsonObject extra) {
        return SpicyLyricsService::parse(body(lineBody(std::move(extra))), ID, endpoints()).credits;
    };
    EXPECT_EQ(credits({}), QList<SpicyCredit>({{"Lyrics: Unknown", std::nullopt}}));
    EXPECT_EQ(SpicyLyricsService::parse(body(lineBody()), ID, endpoints()).timeline.provider, "Unknown");
    EXPECT_EQ(credits({{"source", "Spotify"}}).first().label, "Lyrics: Unknown");
    EXPECT_EQ(credits({{"source", 3}}).first().label, "Lyrics: Unknown");
    EXPECT_EQ(credits({{"SongWriters", QJsonArray{"\t\n", QString::fromUtf8("\u2003Jane\u2028")}}}),
              QList<SpicyCredit>({{"Lyrics: Unknown", std::nullopt}, {"Written by: Jane", std::nullopt}}));
    EXPECT_EQ(credits({{"SongWriters", QJsonArray{" ", ""}}}).size(), 1);
    EXPECT_EQ(credits({{"SongWriters", "A"}}).size(), 1);
}

TEST(SpicyParserTest, CommunityProfileLinks)
{
    // An http url does not stop the numeric id from making the profile link.
    const auto uploaderHttp = QJsonObject{{"username", "u"}, {"url", "http://profiles.example/u"}, {"id", "123"}};
    EXPECT_EQ(SpicyLyricsService::parse(body(community(uploaderHttp)), ID, endpoints()).credits.last(),
              (SpicyCredit{"Uploader: u", QUrl("https://profiles.spicy.test/uid/123")}));

    const auto maker = QJsonObject{{"username", " m "}, {"url", "https://elsewhere.example/m"}};
    const auto result = SpicyLyricsService::parse(body(community(uploaderHttp, maker)), ID, endpoints());
    ASSERT_EQ(result.credits.size(), 3);
    EXPECT_EQ(result.credits[2], (SpicyCredit{"Maker: m", QUrl("https://elsewhere.example/m")}));

    // Without a configured profile site an id alone makes no link.
    Endpoints unset;
    EXPECT_THROW(SpicyLyricsService::parse(body(community(uploaderHttp)), ID, unset), SpicyLyricsError);
}

TEST(SpicyParserTest, FailuresComeInTheirOrderOfChecks)
{
    const QString unsupported = "Spicy Lyrics returned an unsupported or mismatched response.";
    const QString noLines = "No supported lyric lines in the response.";
    const QJsonObject withoutID{{"Type", "Line"}, {"Content", QJsonArray{}}};
    const auto emptyLines =
        lineBody({{"Content", QJsonArray{QJsonObject{{"Text", "x"}, {"StartTime", 2}, {"EndTime", 1}}}}});
    const auto noUsername = QJsonObject{{"username", "  "}, {"url", "https://p.example/u"}};
    const auto goodUploader = QJsonObject{{"username", "u"}, {"url", "https://p.example/u"}};

    struct Case {
        const char* name;
        QByteArray data;
        QString expected;
    };
    const std::vector<Case> cases{
        {"not json", "{\"Body\":", "json"},
        {"top-level scalar", "1", "json"},
        {"id differs in case", body(lineBody({{"id", ID.toLower()}})), "mismatch"},
        {"mismatch before shape", body(QJsonObject{{"id", "x"}, {"Type", "bad"}}), "mismatch"},
        {"root array", "[1]", unsupported},
        {"body not an object", QJsonDocument(QJsonObject{{"Body", QJsonArray{}}}).toJson(), unsupported},
        {"no id", body(withoutID), unsupported},
        {"numeric id", body(lineBody({{"id", 5}})), unsupported},
        {"lower-case type", body(lineBody({{"Type", "line"}})), unsupported},
        {"string among content", body(lineBody({{"Content", QJsonArray{QJsonObject{}, "text"}}})), unsupported},
        {"content not an array", body(lineBody({{"Content", QJsonObject{}}})), unsupported},
        {"community without attribution", body(lineBody({{"source", "spicy_lyrics"}})),
         "Community lyrics are missing creator attribution."},
        {"attribution before lines", body(lineBody({{"source", "spicy_lyrics"}, {"Content", QJsonArray{}}})),
         "Community lyrics are missing creator attribution."},
        {"blank uploader", body(community(noUsername)), "Community lyrics are missing uploader attribution."},
        {"uploader not an object", body(community("u")), "Community lyrics are missing uploader attribution."},
        {"maker a string", body(community(goodUploader, QJsonValue("m"))),
         "Community lyrics are missing maker attribution."},
        {"uploader without link", body(community(QJsonObject{{"username", "u"}, {"url", "http://p.example/u"}})),
         "Community lyrics are missing a uploader profile link."},
        {"uploader with mixed id", body(community(QJsonObject{{"username", "u"}, {"id", "12a"}})),
         "Community lyrics are missing a uploader profile link."},
        {"maker without link", body(community(goodUploader, QJsonObject{{"username", "m"}})),
         "Community lyrics are missing a maker profile link."},
        {"no lines", body(emptyLines), noLines},
        {"no lines with good credits", body([&] {
             QJsonObject o = community(goodUploader);
             o.insert("Content", QJsonArray{QJsonObject{{"Type", "Vocal"}}});
             o.insert("Type", "Syllable");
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
        SpicyLyricsService::parse(body(lineBody({{"id", "1123456789abcdefABCDEF"}})), ID, endpoints());
        FAIL() << "no error";
    } catch (const SpicyLyricsError& e) {
        EXPECT_EQ(e.kind(), SpicyLyricsError::Kind::mismatchedRecording);
        EXPECT_EQ(e.message(), "Spicy Lyrics returned a mismatched recording.");
    }
}

TEST(SpicyParserTest, AGroupWhoseSyllablesAreNotAllObjectsMakesNoLine)
{
    const QJsonObject good{{"Text", "kept"}, {"StartTime", 1}, {"EndTime", 2}};
    const QJsonArray content{
        QJsonObject{{"Type", "Vocal"}, {"Lead", QJsonObject{{"Syllables", QJsonArray{good, "stray"}}}}},
        QJsonObject{{"Type", "Vocal"},
                    {"Lead", QJsonObject{{"Syllables", QJsonArray{good}}}},
                    {"Background", QJsonArray{QJsonObject{{"Syllables", QJsonArray{good}}}, 3}}},
    };
    const auto result = SpicyLyricsService::parse(
        body(QJsonObject{{"id", ID}, {"Type", "Syllable"}, {"Content", content}}), ID, endpoints());
    // Only the second item's lead: its Background is not an array of objects.
    EXPECT_EQ(lineTexts(result.timeline), QStringList({"kept"}));
    EXPECT_TRUE(result.backgroundLineIDs.isEmpty());
}

/*
 * Pins down small value types: the texts that enums are stored as, default fields, equality, the
 * choice of the active lyrics line, the brand colours and the migration of a saved lyrics style.
 * The style migration alone needs a settings store: it writes an old value, lets the code under
 * test normalise it, then reads the file through a second store. The other tests build values in
 * memory and compare them.
 */
#include "core/AppBrand.h"
#include "core/ArtworkPalette.h"
#include "core/LyricsAnimation.h"
#include "core/LyricsTimeline.h"
#include "core/MusicSnapshot.h"
#include "core/PlatformWording.h"
#include "core/PlaybackPresentation.h"
#include "core/PlayerLayoutMode.h"
#include "support/TempDefaults.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vt;

TEST(EnumTextTest, RawValuesRoundTripExactlyAndCaseSensitively)
{
    EXPECT_EQ(fromRaw<MusicProviderChoice>(u"automatic"), MusicProviderChoice::automatic);
    // A raw text must match exactly: another case or a leading space gives nullopt instead of a
    // near match.
    EXPECT_EQ(fromRaw<MusicProviderChoice>(u"Automatic"), std::nullopt);
    EXPECT_EQ(fromRaw<MusicProviderChoice>(u"system"), MusicProviderChoice::system);
    EXPECT_EQ(fromRaw<MusicProviderChoice>(u" automatic"), std::nullopt);
    EXPECT_EQ(fromRaw<PlaybackSource>(u"appleMusic"), PlaybackSource::appleMusic);
    EXPECT_EQ(fromRaw<PlaybackSource>(u"applemusic"), std::nullopt);
    // The raw text of LyricSyncKind is the wording "Word synced", not the enumerator's name, so
    // "word" is unknown.
    EXPECT_EQ(fromRaw<LyricSyncKind>(u"Word synced"), LyricSyncKind::word);
    EXPECT_EQ(fromRaw<LyricSyncKind>(u"word"), std::nullopt);
    EXPECT_EQ(fromRaw<LyricsAnimation>(u"balanced"), LyricsAnimation::balanced);
    EXPECT_EQ(fromRaw<LyricsAnimation>(u"Line"), std::nullopt);
    EXPECT_EQ(fromRaw<PlayerLayoutMode>(u"compact"), PlayerLayoutMode::compact);
    EXPECT_EQ(fromRaw<PlayerLayoutMode>(u"Compact"), std::nullopt);
    EXPECT_EQ(fromRaw<PlayerLayoutMode>(u""), std::nullopt);

    for (auto kind : allCases<LyricSyncKind>()) {
        EXPECT_EQ(fromRaw<LyricSyncKind>(rawValue(kind)), kind);
    }
    EXPECT_EQ(rawValue(LyricSyncKind::staticText), QStringLiteral("Untimed lyrics"));
    EXPECT_EQ(rawValue(LyricSyncKind::line), QStringLiteral("Line synced"));
    // The comparison fixes the order of the list as well as its members.
    EXPECT_EQ(allCases<MusicProviderChoice>(),
              (std::vector{MusicProviderChoice::automatic, MusicProviderChoice::appleMusic,
                           MusicProviderChoice::spotify, MusicProviderChoice::system}));
    EXPECT_EQ(
        allCases<LyricsAnimation>(),
        (std::vector{LyricsAnimation::line, LyricsAnimation::word, LyricsAnimation::soft, LyricsAnimation::balanced}));
    EXPECT_EQ(allCases<PlayerLayoutMode>(), (std::vector{PlayerLayoutMode::full, PlayerLayoutMode::compact}));
}

TEST(EnumTextTest, Titles)
{
    EXPECT_EQ(title(PlaybackSource::appleMusic), QStringLiteral("Apple Music"));
    EXPECT_EQ(title(PlaybackSource::spotify), QStringLiteral("Spotify"));
    // The system source takes its title from PlatformWording, so the expected text follows the
    // platform instead of being spelled out.
    EXPECT_EQ(title(PlaybackSource::system), PlatformWording::systemNowPlaying());
    EXPECT_EQ(title(MusicProviderChoice::automatic), QStringLiteral("Automatic"));
    EXPECT_EQ(title(MusicProviderChoice::system), PlatformWording::systemNowPlaying());
}

TEST(MusicSnapshotTest, LaterFieldsHaveTheirDefaults)
{
    // The designated initialisers stop at isPlaying; what the fields after it hold comes from the
    // struct's own defaults.
    const MusicSnapshot snapshot{.source = PlaybackSource::spotify,
                                 .trackID = QStringLiteral("id"),
                                 .title = QStringLiteral("Title"),
                                 .artist = QStringLiteral("Artist"),
                                 .album = QStringLiteral("Album"),
                                 .duration = 200,
                                 .position = 10,
                                 .isPlaying = true};
    EXPECT_FALSE(snapshot.artworkData);
    EXPECT_FALSE(snapshot.sourceName);
    EXPECT_FALSE(snapshot.sourceBundleIdentifier);
    EXPECT_TRUE(snapshot.supportsShuffle);
    EXPECT_TRUE(snapshot.supportsRepeat);
    EXPECT_FALSE(snapshot.repeatOne);
}

namespace {

// Builds a timeline with one line per start; nullopt makes an untimed line. The texts are all
// alike, so the tests tell lines apart by index.
LyricsTimeline timeline(LyricSyncKind kind, std::initializer_list<std::optional<double>> starts)
{
    LyricsTimeline result;
    result.kind = kind;
    for (const auto& start : starts) {
        LyricLine line;
        line.text = QStringLiteral("line");
        line.start = start;
        result.lines.append(line);
    }
    return result;
}

} // namespace

TEST(LyricsTimelineTest, ActiveLineIndex)
{
    struct Case {
        const char* name;
        LyricsTimeline lines;
        double time;
        int expected;
    };
    const auto sorted = timeline(LyricSyncKind::line, {0.0, 5.0, 10.0});
    // At 8 both timed lines have started, so the answer is 2; at 6 the walk passes the untimed
    // line, meets 7 and stops, leaving 0.
    const auto gap = timeline(LyricSyncKind::line, {5.0, std::nullopt, 7.0});
    // At 4 the walk meets 5 and stops, so the start of 3 is not reached although it has passed.
    // The result is 0 because nothing was found.
    const auto unsorted = timeline(LyricSyncKind::word, {5.0, 3.0});
    const auto same = timeline(LyricSyncKind::line, {5.0, 5.0});
    const auto untimedFirst = timeline(LyricSyncKind::line, {std::nullopt, 2.0, 4.0});
    // An index of 0 does not prove that a line is active: it is also the answer before the first
    // start, for static text, for a NaN time and for no lines at all, so a caller must check for
    // an empty list before using it.
    const Case cases[] = {
        {"just before the second line", sorted, 4.99, 0},
        {"at the second line's start", sorted, 5, 1},
        {"long after the end", sorted, 100, 2},
        {"before the first line", sorted, -1, 0},
        {"an untimed line is passed over", gap, 8, 2},
        {"an untimed line does not end the walk", gap, 6, 0},
        {"the first later start ends the walk", unsorted, 4, 0},
        {"equal starts: the later line wins", same, 5, 1},
        {"leading untimed line", untimedFirst, 3, 1},
        {"static text is always 0", timeline(LyricSyncKind::staticText, {0.0, 1.0, 2.0}), 50, 0},
        {"no lines", LyricsTimeline{LyricSyncKind::line, {}, {}}, 3, 0},
        {"nan time", sorted, std::nan(""), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.lines.activeLineIndex(c.time), c.expected) << c.name;
    }
}

TEST(LyricsTimelineTest, EmptyIsOneSharedValue)
{
    const LyricsTimeline& empty = LyricsTimeline::empty();
    // Compares addresses, not contents: each call must return the same object.
    EXPECT_EQ(&empty, &LyricsTimeline::empty());
    EXPECT_EQ(empty.kind, LyricSyncKind::staticText);
    EXPECT_TRUE(empty.lines.isEmpty());
    EXPECT_EQ(empty.provider, QString());
}

TEST(LyricsTimelineTest, LinesAreEqualOnlyToCopiesOfThemselves)
{
    LyricLine a;
    a.text = QStringLiteral("Hello");
    a.start = 1;
    a.end = 2;
    a.words = {LyricWord{QUuid::createUuid(), QStringLiteral("Hello"), 1, 2}};
    LyricLine b = a;
    b.id = QUuid::createUuid();
    EXPECT_NE(a, b) << "same text and times, another identity";

    const LyricLine copy = a;
    EXPECT_EQ(copy, a);
    // Equal values must hash alike, or a copy would not be found in a QHash or QSet.
    EXPECT_EQ(qHash(copy), qHash(a));

    LyricLine wordChanged = a;
    // Equality reaches into the words: a change of one end time from 2 to 2.5 counts.
    wordChanged.words[0].end = 2.5;
    EXPECT_NE(wordChanged, a);

    LyricLine untimed = a;
    untimed.start.reset();
    EXPECT_NE(untimed, a);
}

TEST(PlaybackPresentationTest, EqualityComparesCaseAndText)
{
    EXPECT_EQ(PlaybackPresentation::failed(QStringLiteral("x")), PlaybackPresentation::failed(QStringLiteral("x")));
    EXPECT_NE(PlaybackPresentation::failed(QStringLiteral("x")), PlaybackPresentation::failed(QStringLiteral("y")));
    EXPECT_NE(PlaybackPresentation::failed(QStringLiteral("x")),
              PlaybackPresentation::playerUnavailable(QStringLiteral("x")));
    EXPECT_EQ(PlaybackPresentation::ready(), PlaybackPresentation::ready());
    EXPECT_NE(PlaybackPresentation::ready(), PlaybackPresentation::loadingLyrics());
    EXPECT_EQ(PlaybackPresentation(), PlaybackPresentation::noTrack());
}

TEST(LyricsAnimationTest, SavedMigratesOlderStyles)
{
    struct Case {
        std::optional<QString> stored;
        LyricsAnimation expected;
    };
    // A missing value, an older style and text in the wrong case all end as soft; only the exact
    // text "line" keeps line.
    const Case cases[] = {
        {std::nullopt, LyricsAnimation::soft},
        {QStringLiteral("line"), LyricsAnimation::line},
        {QStringLiteral("balanced"), LyricsAnimation::soft},
        {QStringLiteral("word"), LyricsAnimation::soft},
        {QStringLiteral("soft"), LyricsAnimation::soft},
        {QStringLiteral("Line"), LyricsAnimation::soft},
    };
    for (const auto& c : cases) {
        // A fresh store for each case, so that no case reads what the one before wrote back.
        test::TempDefaults temp;
        if (c.stored) {
            temp->set(QStringLiteral("lyricsAnimation"), *c.stored);
        }
        EXPECT_EQ(LyricsAnimations::saved(temp.defaults()), c.expected)
            << c.stored.value_or(QStringLiteral("(none)")).toStdString();
        // saved() also writes: the normalised style has to be in the file, which a second store
        // shows, and not just in the returned value.
        const auto reread = temp.reopen();
        EXPECT_EQ(reread->string(QStringLiteral("lyricsAnimation")), rawValue(c.expected));
        // wordLyricsStyle is soft after each case, even where the style is line.
        EXPECT_EQ(reread->string(QStringLiteral("wordLyricsStyle")), QStringLiteral("soft"));
    }
}

TEST(LyricsAnimationTest, UsesWordTimingOnlyForWordStylesOnTimedWords)
{
    LyricLine withWords;
    withWords.words = {LyricWord{QUuid::createUuid(), QStringLiteral("la "), 0, 1}};
    const LyricLine withoutWords;

    for (auto style : {LyricsAnimation::word, LyricsAnimation::soft, LyricsAnimation::balanced}) {
        // Three things must hold together: a style other than line, a line that has words, and a
        // timeline synced by word. Each expectation below takes one of them away.
        EXPECT_TRUE(LyricsAnimations::usesWordTiming(style, withWords, LyricSyncKind::word));
        EXPECT_FALSE(LyricsAnimations::usesWordTiming(style, withoutWords, LyricSyncKind::word));
        EXPECT_FALSE(LyricsAnimations::usesWordTiming(style, withWords, LyricSyncKind::line));
        EXPECT_FALSE(LyricsAnimations::usesWordTiming(style, withWords, LyricSyncKind::staticText));
    }
    EXPECT_FALSE(LyricsAnimations::usesWordTiming(LyricsAnimation::line, withWords, LyricSyncKind::word));
}

TEST(AppBrandTest, ColoursAndPalette)
{
    EXPECT_EQ(AppBrand::electricBlue(), QColor(0, 111, 255));
    EXPECT_EQ(AppBrand::iceBlue(), QColor(211, 230, 255));
    EXPECT_EQ(AppBrand::deepCobalt(), QColor(0, 54, 125));
    EXPECT_EQ(AppBrand::onyxBlack(), QColor(17, 17, 17));
    EXPECT_EQ(AppBrand::palette().primary, AppBrand::deepCobalt());
    EXPECT_EQ(AppBrand::palette().secondary, AppBrand::electricBlue());
    EXPECT_EQ(AppBrand::palette().accent, AppBrand::iceBlue());
    EXPECT_EQ(AppBrand::electricBlue().alpha(), 255);

    const ArtworkPalette& grey = ArtworkPalette::fallback();
    // QColor keeps channels as 16-bit integers, so 0.1 does not come back exactly and needs a
    // tolerance.
    EXPECT_NEAR(grey.primary.redF(), 0.1, 1e-3);
    EXPECT_NEAR(grey.secondary.greenF(), 0.48, 1e-3);
    EXPECT_NEAR(grey.accent.blueF(), 0.28, 1e-3);
    EXPECT_EQ(grey.accent.alpha(), 255);
}

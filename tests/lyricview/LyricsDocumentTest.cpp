/*
 * Checks how timed lyric lines become a column of positioned rows, and how the sizes, dimming,
 * messages, credits and scroll targets of that column are worked out. The helpers build a
 * timeline, pass it through the interlude and grouping steps and fill an Inputs value, which a
 * test may alter before handing it to LyricsDocument::make. Other checks call the static functions
 * directly with plain numbers. Rows stack from top to bottom, so positions are mostly compared
 * with a neighbouring row, which keeps the height of measured text out of the expectations.
 */
#include "lyricview/LyricsDocument.h"

#include "model/LyricMotion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vt;

namespace {

using Row = LyricsDocument::Row;

// Start and end are in seconds. The words stay unset, so a test that needs word timing has to fill
// them itself, as the lead line of the intro test does.
LyricLine line(double start, double end, const QString& text = QStringLiteral("la la"))
{
    LyricLine l;
    l.text = text;
    l.start = start;
    l.end = end;
    return l;
}

// The default provider shows up again in the credits block as "Provided by: LRCLIB", so changing
// it here breaks the intro test's expected credit text.
LyricsTimeline timeline(QList<LyricLine> lines, LyricSyncKind kind = LyricSyncKind::line,
                        const QString& provider = QStringLiteral("LRCLIB"))
{
    return LyricsTimeline{kind, std::move(lines), provider};
}

// Order matters: breaks are inserted first, and the groups are then made from the displayed lines,
// not from the raw lyrics. The active index counts displayed lines too, breaks included. The
// default viewport of 600 by 400 gives font size 48 and spacing 17.28, which later expectations
// use as plain numbers.
LyricsDocument::Inputs inputs(const LyricsTimeline& lyrics, int active, QSizeF viewport = {600, 400})
{
    LyricsDocument::Inputs in;
    in.viewport = viewport;
    in.lyrics = lyrics;
    in.displayed = LyricMotion::withInterludes(lyrics);
    // No background line is tied to a lead here. A test that has one must make the groups again
    // from the displayed lines.
    in.groups = LyricVocalGroups::make(in.displayed.lines, {});
    in.active = active;
    // Stands in for the real word measuring: a fixed width and a height of 1.3 times the font
    // size, so row heights are exact and do not depend on the fonts installed.
    in.measureWords = [](const LyricLine&, int, qreal fontSize, qreal) { return QSizeF(100, 1.3 * fontSize); };
    return in;
}

QStringList texts(const LyricsDocument& document, Row::Kind kind)
{
    QStringList out;
    for (const Row& row : document.rows) {
        if (row.kind == kind) {
            out.append(row.text);
        }
    }
    return out;
}

} // namespace

TEST(LyricsDocumentTest, MetricsFollowTheViewportAndFontScale)
{
    struct Case {
        QSizeF viewport;
        double scale;
        qreal font, spacing, fade;
    };
    // The values fit a font size of 0.12 of the height, held between 34 and 64 and then scaled:
    // 400 gives 48, 100 gives 12 and so 34, and 2000 gives 64 times 1.8, or 115.2. Spacing is 0.36
    // of the font size, at most 24. The fade is 0.08 of the height, held between 18 and 56.
    const Case cases[] = {
        {{600, 400}, 1, 48, 17.28, 32},
        {{200, 100}, 1, 34, 12.24, 18},
        {{2000, 2000}, 1.8, 115.2, 24, 56},
        {{1000, 300}, 1, 36, 12.96, 24},
    };
    for (const Case& c : cases) {
        const LyricsMetrics m = LyricsDocument::metricsFor(c.viewport, c.scale);
        EXPECT_NEAR(m.fontSize, c.font, 1e-9) << c.viewport.width();
        EXPECT_NEAR(m.spacing, c.spacing, 1e-9) << c.viewport.width();
        EXPECT_NEAR(m.fade, c.fade, 1e-9) << c.viewport.width();
    }
    // The stop is the fade as a share of the height, 32 / 400 = 0.08. For the third check 56 / 200
    // would be 0.28, so the limit of 0.2 applies.
    EXPECT_NEAR(*LyricsDocument::fadeStop(32, 400), 0.08, 1e-9);
    EXPECT_NEAR(*LyricsDocument::fadeStop(18, 100), 0.18, 1e-9);
    EXPECT_NEAR(*LyricsDocument::fadeStop(56, 200), 0.2, 1e-9) << "never more than a fifth";
    // Under a pixel the stops would leave the gradient: nothing is painted.
    EXPECT_FALSE(LyricsDocument::fadeStop(18, 0.5).has_value());
    EXPECT_FALSE(LyricsDocument::fadeStop(18, 0).has_value());
    // With the active line at the top, the anchor sits 0.14 down the viewport instead of halfway.
    EXPECT_EQ(LyricsDocument::followAnchor(true), QPointF(0.5, 0.14));
    EXPECT_EQ(LyricsDocument::followAnchor(false), QPointF(0.5, 0.5));
}

TEST(LyricsDocumentTest, OpacityAndBlurFallOffWithDistance)
{
    // Away from the active line the values follow 0.62 - 0.13 * distance with a floor of 0.17:
    // distance 3 gives 0.23, while distance 4 would give 0.10 and is raised to the floor.
    const double opacities[] = {1, 0.49, 0.36, 0.23, 0.17, 0.17};
    // 0.45 for each line of distance, up to 2: distance 5 would give 2.25.
    const double blurs[] = {0, 0.45, 0.9, 1.35, 1.8, 2};
    for (int distance = 0; distance < 6; ++distance) {
        EXPECT_NEAR(LyricsDocument::opacity(10 + distance, 10, LyricSyncKind::line, false), opacities[distance], 1e-9);
        EXPECT_NEAR(LyricsDocument::opacity(10 - distance, 10, LyricSyncKind::word, false), opacities[distance], 1e-9);
        EXPECT_NEAR(LyricsDocument::blurRadius(10 + distance, 10, false, false, false), blurs[distance], 1e-9);
    }
    EXPECT_NEAR(LyricsDocument::opacity(0, -1, LyricSyncKind::line, false), 0.49, 1e-9) << "line 0 during the intro";
    EXPECT_DOUBLE_EQ(LyricsDocument::opacity(3, 3, LyricSyncKind::line, true), 0.48) << "finished";
    // Static text has no falloff: a row five away from the active index stays fully opaque.
    EXPECT_DOUBLE_EQ(LyricsDocument::opacity(0, 5, LyricSyncKind::staticText, false), 1);
    EXPECT_DOUBLE_EQ(LyricsDocument::opacity(5, 5, LyricSyncKind::staticText, false), 0.48);
    // Sung, hovered, Reduce Motion.
    EXPECT_DOUBLE_EQ(LyricsDocument::blurRadius(9, 3, true, false, false), 0);
    // Six lines away the radius would be 2; hovering lowers it to 0.5 and does not clear it.
    EXPECT_DOUBLE_EQ(LyricsDocument::blurRadius(9, 3, false, true, false), 0.5);
    EXPECT_DOUBLE_EQ(LyricsDocument::blurRadius(3, 3, false, true, false), 0);
    // Reduce Motion wins over hovering: the radius is 0, not 0.5.
    EXPECT_DOUBLE_EQ(LyricsDocument::blurRadius(9, 3, false, true, true), 0);
    EXPECT_DOUBLE_EQ(LyricsDocument::blurRadius(9, 3, false, false, true), 0);
}

TEST(LyricsDocumentTest, MessagesForAnEmptyTimeline)
{
    const auto ready = PlaybackPresentation::ready();
    // The choice rests on the provider text: one that reports the network as unavailable gives the
    // offline message, another failure the general one.
    EXPECT_EQ(LyricsDocument::emptyMessage(ready, QStringLiteral("LRCLIB · Network unavailable")),
              QStringLiteral("Lyrics unavailable offline"));
    EXPECT_EQ(LyricsDocument::emptyMessage(ready, QStringLiteral("LRCLIB · No match")),
              QStringLiteral("No lyrics available"));
    // Loading is decided before the provider text is considered, so "unavailable" in it does not
    // bring up the offline message during a search.
    EXPECT_EQ(LyricsDocument::emptyMessage(PlaybackPresentation::loadingLyrics(), QStringLiteral("x unavailable")),
              QStringLiteral("Finding synced lyrics…"));

    // The message replaces the rows, and no credits block follows.
    auto in = inputs(timeline({}, LyricSyncKind::staticText, QStringLiteral("LRCLIB · No match")), -1);
    const LyricsDocument document = LyricsDocument::make(in);
    ASSERT_EQ(document.rows.size(), 1);
    EXPECT_EQ(document.rows[0].kind, Row::Kind::message);
    EXPECT_EQ(document.rows[0].text, QStringLiteral("No lyrics available"));
    // Half the viewport height less 0.6 of the font size, then one spacing: 200 - 28.8 + 17.28 =
    // 188.48. Ordinary rows start by the same rule when the active line is centred.
    EXPECT_NEAR(document.rows[0].frame.top(), 400 * 0.5 - 0.6 * 48 + 17.28, 1e-9);
    EXPECT_FALSE(document.contains(LyricsDocument::creditsID));
}

TEST(LyricsDocumentTest, CreditsBlockLines)
{
    using Lines = QList<CreditLine>;
    const QString lrclib = QStringLiteral("LRCLIB");
    EXPECT_EQ(LyricsDocument::songCredits({}, std::nullopt, lrclib),
              (Lines{{QStringLiteral("Provided by: LRCLIB"), std::nullopt}}));
    EXPECT_EQ(LyricsDocument::songCredits({}, QStringLiteral("Ann Lee"), lrclib),
              (Lines{{QStringLiteral("Written by: Ann Lee"), std::nullopt},
                     {QStringLiteral("Provided by: LRCLIB"), std::nullopt}}));
    // An empty composer counts as no composer, so no bare "Written by:" line appears.
    EXPECT_EQ(LyricsDocument::songCredits({}, QString(), lrclib),
              (Lines{{QStringLiteral("Provided by: LRCLIB"), std::nullopt}}));

    const QUrl profile(QStringLiteral("https://example.org/u/7"));
    // The order is mixed on purpose: the writer comes second here but must come out first, and the
    // entry without a known role must be left out.
    const QList<SpicyCredit> credits{
        {QStringLiteral("Maker: Bo"), profile},
        {QStringLiteral("Written by: Ann Lee, Cy"), std::nullopt},
        {QStringLiteral("Uploader: Maker:Joe"), QUrl(QStringLiteral("http://example.org/joe"))},
        {QStringLiteral("Something else"), std::nullopt},
        {QStringLiteral("Uploader: Di"), QUrl(QStringLiteral("https:///nohost"))},
    };
    const Lines expected{
        {QStringLiteral("Written by: Ann Lee, Cy"), std::nullopt},
        {QStringLiteral("Provided by: Spicy Lyrics"), std::nullopt},
        {QStringLiteral("These lyrics have been provided by the Spicy Lyrics community."), std::nullopt},
        {QStringLiteral("Made by: Bo"), profile},
        // Only the leading role is spelled out, and a link that is not
        // https with a host is shown as plain text.
        {QStringLiteral("Uploaded by: Maker:Joe"), std::nullopt},
        {QStringLiteral("Uploaded by: Di"), std::nullopt},
    };
    EXPECT_EQ(LyricsDocument::songCredits(credits, QStringLiteral("Composer"), QStringLiteral("Spicy Lyrics")),
              expected)
        << "a \"Written by:\" credit replaces the composer line";
    // Only one replacement is made, at the start: the second role stays as it was written. The
    // next check has its role in the middle of the text and is left unchanged.
    EXPECT_EQ(LyricsDocument::creditText(QStringLiteral("Maker: Uploader: Al")),
              QStringLiteral("Made by: Uploader: Al"));
    EXPECT_EQ(LyricsDocument::creditText(QStringLiteral("Thanks to Maker: Al")), QStringLiteral("Thanks to Maker: Al"));
    EXPECT_FALSE(LyricsDocument::isOpenableLink(QUrl(QStringLiteral("javascript:alert(1)"))));
    EXPECT_FALSE(LyricsDocument::isOpenableLink(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_TRUE(LyricsDocument::isOpenableLink(profile));
}

TEST(LyricsDocumentTest, TopSpaceForBothAnchors)
{
    const auto lyrics = timeline({line(1, 3), line(3, 5)});
    // A height of 300 gives font size 36, spacing 12.96 and a fade of 24.
    auto in = inputs(lyrics, 0, {1000, 300});
    const LyricsDocument centred = LyricsDocument::make(in);
    in.activeAtTop = true;
    const LyricsDocument top = LyricsDocument::make(in);
    const qreal s = centred.metrics.spacing;
    // The space above is 300 / 2 - 0.6 * 36 = 128.4, and one spacing follows before the first row.
    EXPECT_NEAR(centred.lineRow(0)->frame.top(), 128.4 + s, 1e-9);
    // With the top anchor the space above equals the fade, 24, so the first row begins below the
    // faded edge.
    EXPECT_NEAR(top.lineRow(0)->frame.top(), 24 + s, 1e-9);
    // The rows follow one another S apart; the document ends one viewport
    // below the credits block.
    EXPECT_NEAR(centred.lineRow(1)->frame.top(), centred.lineRow(0)->frame.bottom() + s, 1e-9);
    EXPECT_NEAR(centred.creditsFrame.top(), centred.lineRow(1)->frame.bottom() + s, 1e-9);
    // The extra viewport height at the end leaves room to scroll even the last rows up to the
    // anchor.
    EXPECT_NEAR(centred.height, centred.creditsFrame.bottom() + s + 300, 1e-9);
}

TEST(LyricsDocumentTest, IntroRowBreaksAndGroups)
{
    // A long intro, then two lines with a long gap, a background line and
    // word-timed lines measured by the word-line view.
    LyricLine lead = line(12, 15, QStringLiteral("lead"));
    LyricLine echo = line(13, 15, QStringLiteral("echo"));
    LyricLine late = line(25, 28, QStringLiteral("late"));
    lead.words = {LyricWord{QUuid::createUuid(), QStringLiteral("lead"), 12, 15}};
    const auto lyrics = timeline({lead, echo, late}, LyricSyncKind::word);
    auto in = inputs(lyrics, LyricsDocument::introID);
    in.style = LyricsAnimation::word;
    // Replaces the groups from the helper, which knew nothing of the pair. The map runs from the
    // background line to its lead.
    in.groups = LyricVocalGroups::make(in.displayed.lines, {{echo.id, lead.id}});
    in.backgroundLines = {echo.id};
    ASSERT_EQ(in.displayed.lines.size(), 4) << "a break between 15 s and 25 s";

    LyricsDocument document = LyricsDocument::make(in);
    ASSERT_EQ(document.rows.size(), 5) << "intro, lead, echo, late and the credit line";
    EXPECT_EQ(document.rows[0].kind, Row::Kind::intro);
    EXPECT_EQ(document.rows[0].text, QStringLiteral("Instrumental intro. Waiting for lyrics."));
    // The intro's gap ends where the first line starts.
    EXPECT_DOUBLE_EQ(document.rows[0].gapEnd, 12);
    EXPECT_NEAR(document.rows[0].frame.height(), 1.2 * 48, 1e-9);
    EXPECT_TRUE(document.contains(LyricsDocument::introID));
    EXPECT_EQ(document.rows[1].kind, Row::Kind::words);
    // This is the height from the stub, 1.3 * 48 = 62.4, which shows that the lead went through
    // measureWords.
    EXPECT_NEAR(document.rows[1].frame.height(), 1.3 * 48, 1e-9);
    // The background line is one group with its lead, 0.12 F below it, at
    // 0.75 of the size.
    EXPECT_EQ(document.rows[2].text, QStringLiteral("echo"));
    EXPECT_TRUE(document.rows[2].background);
    EXPECT_DOUBLE_EQ(document.rows[2].fontSize, 36);
    // Inside a group the gap is 0.12 * 48 = 5.76, not the full spacing of 17.28.
    EXPECT_NEAR(document.rows[2].frame.top(), document.rows[1].frame.bottom() + 0.12 * 48, 1e-9);
    EXPECT_FALSE(document.contains(2)) << "the break is hidden while it is not active";
    EXPECT_EQ(texts(document, Row::Kind::credit), QStringList({QStringLiteral("Provided by: LRCLIB")}));

    // Once the break is the active line the intro is gone and the break is
    // a dots row at the full font size.
    in.active = 2;
    document = LyricsDocument::make(in);
    EXPECT_FALSE(document.contains(LyricsDocument::introID));
    const Row* dots = document.lineRow(2);
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->kind, Row::Kind::dots);
    EXPECT_EQ(dots->text, QStringLiteral("Instrumental break. Lyrics resume after this interval."));
    EXPECT_DOUBLE_EQ(dots->fontSize, 48);
    // The gap runs from the latest end before the break to the start of the next line, 15 s to 25
    // s.
    EXPECT_DOUBLE_EQ(dots->gapStart, 15);
    EXPECT_DOUBLE_EQ(dots->gapEnd, 25);
}

TEST(LyricsDocumentTest, ScrollOffsetsPlaceARowAtAnAnchor)
{
    const auto lyrics = timeline({line(1, 3), line(3, 5), line(5, 7)});
    const LyricsDocument document = LyricsDocument::make(inputs(lyrics, 1));
    const QRectF second = *document.frame(1);
    // The offset brings a point of the row to the same share of the viewport: for 0.5, the row's
    // centre less half of 400. An anchor of 0 uses the top edge and 1 the bottom edge less the
    // full height.
    EXPECT_NEAR(*document.scrollOffset(1, {0.5, 0.5}), second.center().y() - 200, 1e-9);
    EXPECT_NEAR(*document.scrollOffset(1, {0.5, 0}), second.top(), 1e-9);
    EXPECT_NEAR(*document.scrollOffset(LyricsDocument::creditsID, {0.5, 1}), document.creditsFrame.bottom() - 400,
                1e-9);
    EXPECT_DOUBLE_EQ(*document.scrollOffset(0, {0.5, 0.9}), 0) << "never above the document";
    EXPECT_FALSE(document.scrollOffset(LyricsDocument::introID, {0.5, 0}).has_value());
    EXPECT_FALSE(document.scrollOffset(7, {0.5, 0.5}).has_value());
    EXPECT_EQ(document.rowAt(second.center())->index, 1);
}

TEST(LyricsDocumentTest, OnlyAnIntroOrABreakMakesALineChangeMoveRows)
{
    // Lines at 1 to 7 s, a break from 7 to 15 s, and a line after it.
    const auto lyrics = timeline({line(1, 3), line(3, 5), line(5, 7), line(15, 17)});
    const LyricsDocument::Inputs at = inputs(lyrics, 0);
    struct Case {
        const char* what;
        std::function<void(LyricsDocument::Inputs&)> change;
        bool same;
    };
    // Displayed indices are 0 to 2 for the first lines, 3 for the break and 4 for the line after
    // it. Moving from 0 to 4 keeps the rows, because the break is hidden in both; 3 makes it
    // visible and so moves what follows.
    const Case cases[] = {
        {"the next line", [](auto& in) { in.active = 1; }, true},
        {"the line after the break", [](auto& in) { in.active = 4; }, true},
        {"the break", [](auto& in) { in.active = 3; }, false},
        {"before the first line", [](auto& in) { in.active = LyricsDocument::introID; }, false},
        {"a new width", [](auto& in) { in.viewport.setWidth(500); }, false},
        {"a font scale", [](auto& in) { in.fontScale = 1.2; }, false},
        {"the top anchor", [](auto& in) { in.activeAtTop = true; }, false},
        {"a word style", [](auto& in) { in.style = LyricsAnimation::word; }, false},
        {"a background line", [&](auto& in) { in.backgroundLines = {lyrics.lines[1].id}; }, false},
        {"an opposite line", [&](auto& in) { in.oppositeLines = {lyrics.lines[1].id}; }, false},
        {"a composer", [](auto& in) { in.composer = QStringLiteral("Ann"); }, false},
        {"credits",
         [](auto& in) {
             in.credits = {{QStringLiteral("Maker: Bo"), std::nullopt}};
         },
         false},
        {"a provider", [](auto& in) { in.lyrics.provider = QStringLiteral("Spicy Lyrics"); }, false},
        {"an edited line", [](auto& in) { in.displayed.lines[1].text = QStringLiteral("la"); }, false},
    };
    for (const Case& c : cases) {
        // Works on a copy, so each case differs from the starting inputs by its own change alone.
        LyricsDocument::Inputs next = at;
        c.change(next);
        EXPECT_EQ(LyricsDocument::Inputs::sameRows(at, next), c.same) << c.what;
        // A true answer promises that laying out again would change nothing, so both documents
        // must be equal. For a false answer the documents are not compared.
        if (c.same) {
            EXPECT_EQ(LyricsDocument::make(at), LyricsDocument::make(next)) << c.what;
        }
    }
}

TEST(LyricsDocumentTest, FindsTheRowsInABandOfTheDocument)
{
    const auto lyrics = timeline({line(1, 3), line(3, 5), line(5, 7), line(7, 9)});
    const LyricsDocument document = LyricsDocument::make(inputs(lyrics, 1));
    const QRectF second = *document.frame(1);
    const QRectF third = *document.frame(2);
    // rowsBetween gives a half-open range of positions in rows: last is one past the final match,
    // and equal values mean no row. The positions are turned into line indices for the checks.
    const auto rowsIn = [&](qreal top, qreal bottom) {
        const auto [first, last] = document.rowsBetween(top, bottom);
        QList<int> out;
        for (qsizetype i = first; i < last; ++i) {
            out.append(document.rows[i].index);
        }
        return out;
    };
    EXPECT_EQ(rowsIn(second.top() + 1, third.top() + 1), (QList<int>{1, 2}));
    // The rows are 17.28 apart, so half a point at either end keeps the band wholly inside the
    // gap.
    EXPECT_EQ(rowsIn(second.bottom() + 0.5, third.top() - 0.5), QList<int>{}) << "between two rows";
    EXPECT_EQ(rowsIn(-100, -50), QList<int>{});
    // The whole height must also take in the credit row, not just the four lines.
    EXPECT_EQ(rowsIn(0, document.height).size(), document.rows.size());
}

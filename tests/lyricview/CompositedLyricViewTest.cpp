/*
 * Drives a CompositedLyricView through configure, synchronize and painting, and checks its layout,
 * its clock and the pixels it draws. configure takes the line with its word groups and answers
 * what it had to redo; synchronize then supplies the song position, whether playback runs, and the
 * time at which that held. render is given a time too, and passing the same one as synchronize
 * draws exactly the synchronized position. Pixel checks look up the highest alpha inside the
 * rectangles from textRects, which come in fragment order. One further test compares
 * CompositedLyricLine values for equality.
 */
#include "lyricview/CompositedLyricView.h"
#include "lyricview/CompositedLyricLine.h"

#include "LyricFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vt;
using namespace vt::test;

namespace {

using Change = CompositedLyricView::Change;

// Keeps the view together with the line and groups it is fed. groups is initialised from line, so
// line has to be declared first, and a test that replaces line must compute groups again before
// calling configure.
struct Configured {
    CompositedLyricView view;
    LyricLine line = helloLine();
    QList<LyricMotion::WordGroup> groups = LyricMotion::groups(line);

    Change configure(qreal size, bool active, LyricsAnimation style = LyricsAnimation::word, qreal scale = 1,
                     bool reduceMotion = false, bool resizing = false, bool background = false, bool right = false)
    {
        // The order here differs from the wrapper's own parameters, and several neighbours are
        // bools, so a swapped pair would compile without complaint.
        return view.configure(line, groups, size, scale, active, reduceMotion, style, right, background, resizing);
    }
};

} // namespace

TEST(CompositedLyricView, WordsThatCarryTheirSpacesMakeOneGroupPerWordWithoutExtraGaps)
{
    Configured line;
    line.configure(40, false);
    ASSERT_EQ(line.view.groups().size(), 3u) << "Hel+lo, world, again";
    const auto& hello = line.view.groups()[0];
    // The syllables "Hel" and "lo " share one group because no space parts them. The group's width
    // is then the plain sum of its fragments.
    ASSERT_EQ(hello.fragments.size(), 2u);
    qreal widths = 0;
    for (const auto& fragment : hello.fragments) {
        widths += fragment.timing.width;
    }
    EXPECT_DOUBLE_EQ(hello.size.width(), widths) << "\"lo \" ends in a space: no gap";
    const auto& again = line.view.groups()[2];
    EXPECT_EQ(again.fragments.size(), 5u) << "a group of 1.6 s is drawn letter by letter";
    qreal letters = 0;
    for (const auto& fragment : again.fragments) {
        letters += fragment.timing.width;
        EXPECT_TRUE(fragment.timing.held) << "its syllable lasts 1.6 s";
    }
    // A group whose text does not end in whitespace gets a gap of 0.22 times the font size, here
    // 0.22 * 40 = 8.8.
    EXPECT_NEAR(again.size.width(), letters + 0.22 * 40, 1e-9) << "no trailing space: a gap of 0.22 F";
    // Padding is rounded up to a whole number: 0.16 * 40 = 6.4 becomes 7.
    EXPECT_EQ(hello.fragments[0].timing.padding, std::ceil(0.16 * 40));

    // Letter offsets come from the shaped word, so the letters add up to it.
    LyricLine whole;
    whole.text = QStringLiteral("again");
    // Half a second is too short for the letter-by-letter treatment, so this gives the width of
    // the whole word to hold against the sum of the five letters.
    whole.words = {syllable(QStringLiteral("again"), 0, 0.5)};
    CompositedLyricView word;
    word.configure(whole, LyricMotion::groups(whole), 40, 1, false, false, LyricsAnimation::word, false, false, false);
    ASSERT_EQ(word.groups()[0].fragments.size(), 1u) << "a short word stays one fragment";
    EXPECT_NEAR(word.groups()[0].fragments[0].timing.width, letters, 0.01);
}

TEST(CompositedLyricView, WordsThatDoNotSpellTheLineStandAloneWithGaps)
{
    Configured line;
    // The added comma means the syllables joined together no longer give the text. The word
    // boundaries cannot be matched then, and each of the four syllables becomes a group of its
    // own. The groups are computed again because they were built from the old text.
    line.line.text = QStringLiteral("Hello, world again");
    line.groups = LyricMotion::groups(line.line);
    line.configure(30, false);
    ASSERT_EQ(line.view.groups().size(), 4u);
    const auto& hel = line.view.groups()[0];
    EXPECT_NEAR(hel.size.width(), hel.fragments[0].timing.width + 0.22 * 30, 1e-9);
    const auto& lo = line.view.groups()[1];
    EXPECT_DOUBLE_EQ(lo.size.width(), lo.fragments[0].timing.width) << "\"lo \" ends in whitespace";
}

TEST(CompositedLyricView, ASyllableWithNothingToDrawKeepsItsPlaceWithoutAnImage)
{
    LyricLine line;
    line.text = QStringLiteral("oh   yes");
    // The middle syllable is three spaces. It joins "oh" as the last fragment of the first group,
    // so "yes" is the third fragment and its rectangle has index 2.
    line.words = {syllable(QStringLiteral("oh"), 0, 0.4), syllable(QStringLiteral("   "), 0.4, 0.8),
                  syllable(QStringLiteral("yes"), 2, 2.5)};
    CompositedLyricView view;
    view.configure(line, LyricMotion::groups(line), 40, 2, true, false, LyricsAnimation::word, false, false, false);
    ASSERT_EQ(view.groups().size(), 2u) << "the spaces close the first word";
    const auto& blank = view.groups()[0].fragments.back();
    EXPECT_TRUE(blank.image.isNull());
    EXPECT_GT(blank.timing.width, 10) << "its spaces still take their width";
    // At 1 s "yes" has not begun, so it stands at the unsung opacity of 0.3, about 76 of 255. That
    // is why the bound below is 60 and not something near full.
    view.synchronize(1, true, 100);
    const QImage image = render(view, QSizeF(300, 80), 2, 100);
    EXPECT_GT(maxAlpha(image, view.textRects(300)[2]), 60) << "the words around it are drawn";
}

TEST(CompositedLyricView, BackgroundLinesAreRegularAndNarrowerThanBoldLines)
{
    Configured bold;
    bold.configure(40, false);
    Configured regular;
    regular.configure(40, false, LyricsAnimation::word, 1, false, false, true);
    // Both views use size 40 and no proposed width, so the weight of the font is what makes the
    // difference.
    EXPECT_LT(regular.view.sizeThatFits(std::nullopt).width(), bold.view.sizeThatFits(std::nullopt).width());
}

TEST(CompositedLyricView, ConfigureRebuildsReanimatesOrLeavesAlone)
{
    struct Step {
        const char* what;
        qreal size;
        bool active;
        LyricsAnimation style;
        qreal scale;
        bool reduceMotion;
        bool resizing;
        bool background;
        Change expected;
    };
    const auto word = LyricsAnimation::word;
    // The rows are applied in turn to one view, and each expectation depends on the state left by
    // the row before, so rows cannot be reordered or removed singly. While resizing, a new size
    // answers resized and builds nothing. The rebuild comes when resizing ends, because the glyphs
    // were still rendered at 48 while 60 had been asked for.
    const Step steps[] = {
        {"first call", 40, false, word, 1, false, false, false, Change::rebuilt},
        {"same inputs", 40, false, word, 1, false, false, false, Change::nothing},
        {"becomes active", 40, true, word, 1, false, false, false, Change::reanimated},
        {"reduce motion", 40, true, word, 1, true, false, false, Change::reanimated},
        {"motion back", 40, true, word, 1, false, false, false, Change::reanimated},
        {"new size", 48, true, word, 1, false, false, false, Change::rebuilt},
        {"new scale", 48, true, word, 2, false, false, false, Change::rebuilt},
        {"new style", 48, true, LyricsAnimation::soft, 2, false, false, false, Change::rebuilt},
        {"background", 48, true, LyricsAnimation::soft, 2, false, false, true, Change::rebuilt},
        {"resize starts", 48, true, LyricsAnimation::soft, 2, false, true, true, Change::nothing},
        {"size while resizing", 56, true, LyricsAnimation::soft, 2, false, true, true, Change::resized},
        {"again while resizing", 60, true, LyricsAnimation::soft, 2, false, true, true, Change::resized},
        {"inactive while resizing", 60, false, LyricsAnimation::soft, 2, false, true, true, Change::reanimated},
        {"resize ends", 60, false, LyricsAnimation::soft, 2, false, false, true, Change::rebuilt},
        {"settled", 60, false, LyricsAnimation::soft, 2, false, false, true, Change::nothing},
    };
    Configured line;
    int rebuilds = 0;
    int animations = 0;
    for (const Step& step : steps) {
        const Change change = line.configure(step.size, step.active, step.style, step.scale, step.reduceMotion,
                                             step.resizing, step.background);
        EXPECT_EQ(int(change), int(step.expected)) << step.what;
        rebuilds += change == Change::rebuilt;
        // A rebuild also starts the animations anew, so it counts in both totals, while reanimated
        // counts in one and resized in neither. Over the table this makes 6 rebuilds and 10
        // animation starts.
        animations += change == Change::rebuilt || change == Change::reanimated;
        EXPECT_EQ(line.view.rebuildCount(), rebuilds) << step.what;
        EXPECT_EQ(line.view.animationCount(), animations) << step.what;
        // The requested size follows the input at once, even during a resize, whereas fontSize()
        // stays at the size the glyphs were rendered with.
        EXPECT_EQ(line.view.requestedFontSize(), step.size) << step.what;
    }
    EXPECT_EQ(line.view.fontSize(), 60) << "the end of the resize rendered the new size";

    // A new line with the same size rebuilds; a position alone only moves the clock.
    line.line = tenWordLine();
    line.groups = LyricMotion::groups(line.line);
    EXPECT_EQ(int(line.configure(60, false, LyricsAnimation::soft, 2, false, false, true)), int(Change::rebuilt));
    line.view.synchronize(3, false, 100);
    // The one extra rebuild belongs to the new line; synchronize must add none.
    EXPECT_EQ(line.view.rebuildCount(), rebuilds + 1);
}

TEST(CompositedLyricView, WhileResizingTheOldGlyphsAreScaled)
{
    Configured line;
    line.configure(40, false);
    const QSizeF rendered = line.view.sizeThatFits(std::nullopt);
    line.configure(40, false, LyricsAnimation::word, 1, false, true);
    // The glyphs stay those of size 40 and are stretched by 60 / 40 = 1.5, which is the factor
    // expected for both width and height.
    line.configure(60, false, LyricsAnimation::word, 1, false, true);
    const QSizeF scaled = line.view.sizeThatFits(std::nullopt);
    EXPECT_EQ(line.view.fontSize(), 40);
    EXPECT_NEAR(scaled.width(), rendered.width() * 1.5, 1e-6);
    EXPECT_NEAR(scaled.height(), rendered.height() * 1.5, 1e-6);
}

TEST(CompositedLyricView, SizeThatFitsWrapsAndAlignsRows)
{
    Configured line;
    line.configure(40, false);
    const QSizeF natural = line.view.sizeThatFits(std::nullopt);
    const qreal rowHeight = line.view.groups()[0].size.height();
    EXPECT_DOUBLE_EQ(natural.height(), rowHeight) << "no width: one row";
    const qreal first = line.view.groups()[0].size.width();
    const qreal second = line.view.groups()[1].size.width();
    const qreal third = line.view.groups()[2].size.width();
    EXPECT_NEAR(natural.width(), first + second + third, 1e-9);

    // One unit more than the first two groups need, so they share a row and "again" has to wrap to
    // the second.
    const qreal twoRows = first + second + 1;
    const QSizeF wrapped = line.view.sizeThatFits(twoRows);
    EXPECT_DOUBLE_EQ(wrapped.height(), 2 * rowHeight);
    EXPECT_DOUBLE_EQ(wrapped.width(), twoRows) << "a proposed width is answered as it is";

    // No group fits into 10, so each takes a row of its own, which gives the three rows expected
    // below.
    const auto narrow = line.view.textRects(10);
    EXPECT_NEAR(narrow.front().x(), 0, 1e-9) << "a group wider than the width stays at the row's start";
    EXPECT_DOUBLE_EQ(line.view.sizeThatFits(10).height(), 3 * rowHeight);

    // Right-aligned: every row ends at the right edge; the answer is the width.
    line.configure(40, false, LyricsAnimation::word, 1, false, false, false, true);
    EXPECT_DOUBLE_EQ(line.view.sizeThatFits(twoRows).width(), twoRows);
    const auto rects = line.view.textRects(twoRows);
    // Index 2 is "world ", after the two fragments of the first group. Its rectangle includes the
    // trailing space, so the visible letters stop short of the edge.
    const auto& world = rects[2];
    EXPECT_NEAR(world.x() + world.width(), twoRows, 1e-6) << "\"world \" ends the first row with its space";
    line.view.synchronize(11.5, false, 100);
    keep(render(line.view, QSizeF(twoRows, 2 * rowHeight), 2, 100), QStringLiteral("right-aligned@2x"));
    const auto& lastLetter = rects.back();
    EXPECT_NEAR(lastLetter.right(), twoRows - 0.22 * 40, 1e-6) << "the second row ends with its gap at the edge";
}

TEST(CompositedLyricView, ThePlainTextOfAnInactiveLineShowsFully)
{
    for (qreal scale : {1.0, 2.0}) {
        Configured line;
        line.configure(40, false, LyricsAnimation::word, scale);
        // Position 0 lies before the words are sung, yet an inactive line is drawn at full
        // strength: the sung and unsung opacities apply to an active line.
        line.view.synchronize(0, false, 100);
        // The extra unit of width leaves room for all groups on one row, so the rectangles asked
        // for with this width match what is painted.
        const QSizeF size(line.view.sizeThatFits(std::nullopt).width() + 1, 70);
        const QImage image = render(line.view, size, scale, 100);
        EXPECT_EQ(image.width(), int(std::ceil(size.width() * scale)));
        for (const QRectF& text : line.view.textRects(size.width())) {
            EXPECT_GT(maxAlpha(image, text), 240) << "scale " << scale;
        }
        keep(image, QStringLiteral("inactive@%1x").arg(scale));
    }
}

TEST(CompositedLyricView, EveryStyleSweepsTheLineBeforeDuringAndAfter)
{
    const LyricsAnimation styles[] = {LyricsAnimation::word, LyricsAnimation::soft, LyricsAnimation::balanced};
    for (LyricsAnimation style : styles) {
        for (qreal scale : {1.0, 2.0}) {
            const QString name = QStringLiteral("%1@%2x").arg(rawValue(style)).arg(scale);
            Configured line;
            line.configure(40, true, style, scale);
            const QSizeF size(line.view.sizeThatFits(std::nullopt).width() + 1, 80);
            const auto rects = line.view.textRects(size.width());
            // Two fragments of the first word, one for "world " and five letters of "again" make
            // eight; the indices used below rely on this.
            ASSERT_EQ(rects.size(), 8u);

            // Before: every fragment unsung at 0.3.
            line.view.synchronize(9.5, true, 100);
            QImage before = render(line.view, size, scale, 100);
            for (const QRectF& text : rects) {
                // Unsung is 0.3 * 255, about 76, and the bounds of 60 and 95 leave room for
                // antialiasing on one side and for slight overlap on the other.
                const int alpha = maxAlpha(before, text);
                EXPECT_GT(alpha, 60) << name.toStdString();
                EXPECT_LT(alpha, 95) << name.toStdString();
            }
            // During: at 11 s "Hel" and "lo " are sung, "again" not yet.
            line.view.synchronize(11.0, true, 100);
            QImage during = render(line.view, size, scale, 100);
            EXPECT_GT(maxAlpha(during, rects[0]), 240) << name.toStdString();
            EXPECT_GT(maxAlpha(during, rects[1]), 240) << name.toStdString();
            EXPECT_LT(maxAlpha(during, rects[7]), 95) << name.toStdString();
            // After the line every fragment is sung.
            line.view.synchronize(13.0, true, 100);
            QImage after = render(line.view, size, scale, 100);
            for (const QRectF& text : rects) {
                EXPECT_GT(maxAlpha(after, text), 240) << name.toStdString();
            }
            keep(before, QStringLiteral("%1-before").arg(name));
            keep(during, QStringLiteral("%1-during").arg(name));
            keep(after, QStringLiteral("%1-after").arg(name));
        }
    }
}

TEST(CompositedLyricView, AFragmentMidSweepIsSungOnItsLeftOnly)
{
    // Under Reduce Motion only the fill moves: no glow spills over the probes.
    Configured line;
    line.configure(40, true, LyricsAnimation::word, 2, true);
    // "world " is sung from 10.6 s to 11.2 s: halfway at 10.9 s.
    line.view.synchronize(10.9, false, 100);
    const QSizeF size(line.view.sizeThatFits(std::nullopt).width() + 1, 80);
    const QImage image = render(line.view, size, 2, 100);
    const QRectF world = line.view.textRects(size.width())[2];
    // The probes cover the outer 30 % on each side. The middle 40 % is left out because the edge
    // of the sweep lies there at the halfway point, and its blend of both opacities would blur the
    // result.
    const QRectF left(world.x(), world.y(), world.width() * 0.3, world.height());
    const QRectF right(world.x() + world.width() * 0.7, world.y(), world.width() * 0.3, world.height());
    EXPECT_GT(maxAlpha(image, left), 240);
    EXPECT_LT(maxAlpha(image, right), 95);
    keep(image, QStringLiteral("word-midsweep@2x"));
}

TEST(CompositedLyricView, APausedLineStandsStillAndAHiddenOneFreezes)
{
    Configured line;
    line.configure(40, true, LyricsAnimation::word, 1);
    const QSizeF size(line.view.sizeThatFits(std::nullopt).width() + 1, 80);
    line.view.synchronize(10.9, false, 100);
    EXPECT_FALSE(line.view.isRunning());
    // The two renders differ in time alone. Equal images show that time passing does not move a
    // line whose clock is stopped.
    EXPECT_EQ(render(line.view, size, 1, 100), render(line.view, size, 1, 100.2)) << "200 ms apart, paused";

    line.view.synchronize(10.9, true, 100);
    EXPECT_TRUE(line.view.isRunning());
    // While running, the clock is the sampled position plus the time since the sample: 10.9 +
    // (100.5 - 100) = 11.4.
    EXPECT_DOUBLE_EQ(line.view.clockTime(100.5), 11.4);
    line.view.setHidden(true, 100.5);
    EXPECT_FALSE(line.view.isRunning());
    EXPECT_DOUBLE_EQ(line.view.clockTime(107), 11.4) << "hidden: frozen where it was";
    // Hiding stops the clock but keeps the last sample. On showing, the position is worked out
    // from that sample again, 10.9 + (101 - 100) = 11.9, so the hidden half second is caught up
    // instead of lost.
    line.view.setHidden(false, 101);
    EXPECT_DOUBLE_EQ(line.view.clockTime(101), 11.9) << "shown: the last sample plus the time since";

    // Configuring the line as inactive overrides the position of 13 s passed next.
    line.configure(40, false, LyricsAnimation::word, 1);
    line.view.synchronize(13, false, 101);
    EXPECT_DOUBLE_EQ(line.view.clockTime(105), 0) << "an inactive line's clock stands at 0";
}

TEST(CompositedLyricView, AnInactiveSoftLineRestsWhereItsWordsEnded)
{
    Configured line;
    line.configure(40, false, LyricsAnimation::soft);
    // An inactive soft line takes its resting lift from the position given, so it does not jump
    // when it stops being active. The full lift is 0.055 of the font size, here 2.2, and negative
    // values point upwards.
    line.view.synchronize(12.8, false, 100);
    const auto& hello = line.view.groups()[0].fragments[0];
    EXPECT_NEAR(hello.animation.restingLift, -0.055 * 40, 1e-9) << "sung long before the end: fully raised";
    const auto& lastLetter = line.view.groups()[2].fragments.back();
    // The last letter's lift is eased over 0.8 s from its start, so c is the share of that time
    // gone by at 12.8 s. A letter begun 0.4 s earlier would have c = 0.5.
    const double c = (12.8 - lastLetter.timing.start) / 0.8;
    EXPECT_NEAR(lastLetter.animation.restingLift, -0.055 * 40 * WordAnimationStyles::smootherstep(c), 1e-9);
    line.view.synchronize(0, false, 100);
    EXPECT_EQ(line.view.groups()[0].fragments[0].animation.restingLift, 0) << "not yet reached: flat";
}

TEST(CompositedLyricView, EqualityComparesOnlyWhatChangesTheDrawing)
{
    CompositedLyricLine a;
    a.line = helloLine();
    a.fontSize = 40;
    CompositedLyricLine b = a;
    // b now differs from a in its text and also in its groups, which were never set on a. The two
    // must still compare equal.
    b.line.text = QStringLiteral("changed");
    b.groups = LyricMotion::groups(a.line);
    EXPECT_TRUE(a == b) << "text and groups are not compared";
    // The text and groups still differ here, but they have just been shown not to count, so the
    // position alone decides. The later probes start again from b = a to change one field at a
    // time.
    b.position = 1;
    EXPECT_FALSE(a == b);
    b = a;
    b.resizing = true;
    EXPECT_FALSE(a == b);
    b = a;
    // A new id makes the lines unequal even with all else the same. This is how a change of text
    // is noticed: a different line is expected to bring a different id.
    b.line.id = QUuid::createUuid();
    EXPECT_FALSE(a == b);
}

TEST(CompositedLyricView, StopReleasesTheFragments)
{
    Configured line;
    line.configure(40, true);
    line.view.synchronize(11, true, 100);
    // Stopping a running line must both halt its clock and drop its groups, so its size falls to
    // zero until it is configured again.
    line.view.stop();
    EXPECT_TRUE(line.view.groups().empty());
    EXPECT_FALSE(line.view.isRunning());
    EXPECT_EQ(line.view.sizeThatFits(std::nullopt), QSizeF(0, 0)) << "an empty line has no size";
}

// A line placed between pixels and painted in two parts, split at any row,
// shows what it shows painted whole: a column repaints only the parts that
// moved.
TEST(CompositedLyricView, ALinePaintedInPartsLooksAsPaintedWhole)
{
    for (const qreal scale : {1.0, 1.5, 2.0}) {
        Configured line;
        line.configure(40, true, LyricsAnimation::word, scale);
        // Paused mid-line: lit, swept and unlit words at once.
        line.view.synchronize(11.5, false, 100);
        const QSizeF size = line.view.sizeThatFits(std::nullopt);
        // The 40 spare units exceed the largest offset of 20.9, so the line has a margin on all
        // four sides and anything painted a little outside its rectangle is compared too.
        const QSize canvas(int(std::ceil(size.width())) + 40, int(std::ceil(size.height())) + 40);
        // Paints the complete line once per part, with the same rectangle and time, and lets the
        // clip alone pick the rows. Each setClipRect replaces the one before it.
        const auto paint = [&](const QRectF& rect, const std::vector<QRect>& parts) {
            QImage image((QSizeF(canvas) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            for (const QRect& part : parts) {
                painter.setClipRect(part);
                line.view.paint(painter, rect, 100);
            }
            return image;
        };
        // Fractional offsets put the glyphs between pixels, where rounding that depended on the
        // clip would show as a seam.
        for (const QPointF offset : {QPointF(20.3, 20.48), QPointF(20.5, 20.2), QPointF(20.7, 20.9)}) {
            const QRectF rect(offset, size);
            const QImage whole = paint(rect, {QRect(QPoint(0, 0), canvas)});
            // Running from 1 to one below the height keeps both parts non-empty. At scale 1.5 an
            // odd split falls inside a device row, for example row 1 at 1.5, so the two clips have
            // to meet there without gap or double blending.
            for (int split = 1; split < canvas.height(); ++split) {
                const QImage parts = paint(
                    rect,
                    {QRect(0, 0, canvas.width(), split), QRect(0, split, canvas.width(), canvas.height() - split)});
                ASSERT_EQ(parts, whole) << "scale " << scale << ", at " << offset.x() << ", " << offset.y()
                                        << ", split at " << split;
            }
        }
    }
}

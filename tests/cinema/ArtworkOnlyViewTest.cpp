/*
 * Checks the artwork-only view in two steps: first the pure numbers from metrics(), then the
 * geometry of a real view built on a fake host. The table fixes which size gives which artwork
 * side, type sizes and kind of transport, and the layout tests expect the same numbers from the
 * widgets. A view takes its state from the host when it is built; after a later change to the
 * host, notify() brings it up to date.
 */
#include "cinema/ArtworkOnlyView.h"
#include "cinema/CinemaArtwork.h"
#include "cinema/CinemaTransportControls.h"
#include "cinema/PlaybackBar.h"
#include "cinema/TrackMetaView.h"

#include "core/AppBrand.h"
#include "support/FakeCinemaHost.h"
#include "support/FixedAccessibility.h"
#include "support/ManualFrameClock.h"
#include "support/ViewShots.h"

#include <gtest/gtest.h>

using namespace vt;
using Controls = ArtworkOnlyView::Controls;

TEST(ArtworkOnlyViewTest, ColumnMeasuresForTheOfferedSize)
{
    struct Case {
        QSizeF size;
        bool controls;
        bool roomy;
        double side, title, artist;
        Controls transport;
        double transportWidth;
    };
    // The side is the height less the reserve where that fits: 620 - 250 = 370 with controls, 620
    // - 180 = 440 without. At 500 x 700 the width decides and gives 404, at 2000 x 1400 the side
    // stops at 650, and at 200 x 200, where the reserve exceeds the height, it stays at 80.
    for (const Case& c : {Case{{900, 620}, true, true, 370, 34, 23, Controls::row, 370},
                          Case{{500, 700}, true, false, 404, 34, 23, Controls::row, 404},
                          Case{{400, 500}, true, false, 250, 30, 20, Controls::glyphs, 0},
                          Case{{300, 300}, false, false, 126, 17, 13, Controls::none, 0},
                          Case{{200, 200}, true, false, 80, 17, 13, Controls::glyphs, 0},
                          Case{{2000, 1400}, true, true, 650, 34, 23, Controls::row, 650},
                          Case{{440, 480}, true, false, 230, 27.6, 18.4, Controls::compactRow, 260},
                          Case{{900, 620}, false, true, 440, 34, 23, Controls::none, 0}}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.size.width()).arg(c.size.height()).toStdString());
        const auto m = ArtworkOnlyView::metrics(c.size, c.controls);
        EXPECT_EQ(m.roomy, c.roomy);
        EXPECT_EQ(m.showsBar, c.roomy);
        EXPECT_DOUBLE_EQ(m.side, c.side);
        // Type follows the side: 230 x 0.12 = 27.6 for the title and 230 x 0.08 = 18.4 for the
        // artist. The other rows meet the limits, 17 to 34 and 13 to 23.
        EXPECT_NEAR(m.titleSize, c.title, 1e-9);
        EXPECT_NEAR(m.artistSize, c.artist, 1e-9);
        EXPECT_EQ(m.controls, c.transport);
        // A full row is as wide as the artwork. The compact row keeps 260 even over artwork of
        // 230, and the glyphs report no width.
        EXPECT_DOUBLE_EQ(m.controlsWidth, c.transportWidth);
    }
    EXPECT_DOUBLE_EQ(ArtworkOnlyView::metrics({300, 300}, false).reserve, 174);
    EXPECT_DOUBLE_EQ(ArtworkOnlyView::metrics({900, 620}, false).reserve, 180);
    EXPECT_DOUBLE_EQ(ArtworkOnlyView::metrics({900, 620}, true).reserve, 250);
}

namespace {

class ArtworkOnlyLayoutTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The test font goes in before a view is built, so the text is measured with it.
        test::useTestFont();
        host.play(200, 50, false);
        host.song->title = QStringLiteral("Northern Lights Over The Harbour");
    }

    // Each call replaces the view, so a reference from an earlier call dangles after the next one.
    // Finish with one view before showing another.
    ArtworkOnlyView& show(QSize size)
    {
        view = std::make_unique<ArtworkOnlyView>(host, &clock, &accessibility);
        view->resize(size);
        view->show();
        test::saveViewShot(test::renderView(*view),
                           QStringLiteral("artwork-only-%1x%2").arg(size.width()).arg(size.height()));
        return *view;
    }

    test::FakeCinemaHost host;
    test::ManualFrameClock clock;
    test::FixedAccessibility accessibility;
    // Declared last, so it is destroyed first, while the host, clock and accessibility it was
    // given still exist.
    std::unique_ptr<ArtworkOnlyView> view;
};

} // namespace

TEST_F(ArtworkOnlyLayoutTest, RoomyWindowStacksEverythingInACentredColumn)
{
    ArtworkOnlyView& v = show({900, 620});
    const QRect art = v.artwork()->geometry();
    const QRect text = v.trackText()->geometry();
    const QRect bar = v.playbackBar()->geometry();
    const QRect row = v.transport()->geometry();
    EXPECT_EQ(art.size(), QSize(370, 370));
    // Centred: (900 - 370) / 2 = 265.
    EXPECT_EQ(art.left(), 265);
    EXPECT_EQ(text.width(), 370);
    EXPECT_EQ(text.left(), 265);
    // QRect::bottom() is top + height - 1, so 1 is added to reach the true edge before the gap of
    // 18.
    EXPECT_EQ(text.top(), art.bottom() + 1 + 18);
    EXPECT_TRUE(v.playbackBar()->isVisibleTo(&v));
    EXPECT_EQ(bar.top(), text.bottom() + 1 + 18);
    EXPECT_EQ(bar.width(), 370);
    EXPECT_TRUE(v.transport()->isVisibleTo(&v));
    EXPECT_FALSE(v.transport()->compact());
    EXPECT_EQ(row.width(), 370);
    EXPECT_EQ(row.top(), bar.bottom() + 1 + 18);
    EXPECT_FALSE(v.compactTransport()->isVisibleTo(&v));
    // Centred vertically between the margins of 24 above and 28 below.
    EXPECT_NEAR((art.top() - 24) - (620 - row.bottom() - 1 - 28), 0, 1);
}

TEST_F(ArtworkOnlyLayoutTest, SmallerWindowsDropTheBarAndShrinkTheTransport)
{
    ArtworkOnlyView& tall = show({500, 700});
    EXPECT_FALSE(tall.playbackBar()->isVisibleTo(&tall));
    EXPECT_EQ(tall.artwork()->width(), 404);
    EXPECT_EQ(tall.transport()->width(), 404);

    ArtworkOnlyView& narrow = show({400, 500});
    EXPECT_EQ(narrow.artwork()->width(), 250);
    EXPECT_FALSE(narrow.transport()->isVisibleTo(&narrow));
    EXPECT_TRUE(narrow.compactTransport()->isVisibleTo(&narrow));
    EXPECT_EQ(narrow.compactTransport()->height(), 40);
    // QRect's centre rounds down: a strip centred in 400 pixels might run from 120 to 279, and
    // (120 + 279) / 2 gives 199.
    EXPECT_EQ(narrow.compactTransport()->geometry().center().x(), 199);

    ArtworkOnlyView& compactRow = show({440, 480});
    EXPECT_TRUE(compactRow.transport()->compact());
    EXPECT_EQ(compactRow.transport()->width(), 260);
    EXPECT_EQ(compactRow.artwork()->width(), 230);

    // Set before the view is built, so no notify() is needed here, unlike for the live view below.
    host.controlsVisible = false;
    ArtworkOnlyView& bare = show({300, 300});
    EXPECT_EQ(bare.artwork()->width(), 126);
    EXPECT_FALSE(bare.transport()->isVisibleTo(&bare));
    EXPECT_FALSE(bare.compactTransport()->isVisibleTo(&bare));

    // Showing the controls again shrinks the artwork to leave them room.
    show({900, 620});
    // The 70 between 440 and 370 is the difference between the reserves, 250 with controls and 180
    // without.
    EXPECT_EQ(view->artwork()->width(), 440);
    host.controlsVisible = true;
    host.notify();
    EXPECT_EQ(view->artwork()->width(), 370);
    EXPECT_TRUE(view->transport()->isVisibleTo(view.get()));
}

TEST_F(ArtworkOnlyLayoutTest, EmptyArtworkShowsTheBrandPlaceholder)
{
    ArtworkOnlyView& v = show({900, 620});
    const QImage image = test::renderView(v);
    const QRect art = v.artwork()->geometry();
    EXPECT_EQ(image.pixelColor(art.left() + 30, art.top() + 30), AppBrand::electricBlue());

    // One flat colour stays the same when scaled, so the pixel can be compared exactly. A new
    // QImage has undefined pixels until it is filled.
    host.image = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
    host.image->fill(QColor(200, 40, 40));
    host.notify();
    EXPECT_EQ(test::renderView(v).pixelColor(art.left() + 30, art.top() + 30), QColor(200, 40, 40));
}

TEST_F(ArtworkOnlyLayoutTest, LongTitlesShrinkThenEndCut)
{
    host.song->title = QStringLiteral("A Title Of Quite Some Length For A Small Square Window");
    ArtworkOnlyView& v = show({300, 300});
    const auto lines = v.trackText()->linesFor(v.trackText()->width());
    EXPECT_TRUE(lines.title.endsWith(QChar(0x2026)));
    // 17 is the smallest title size in the table above, and 17 x 0.75 = 12.75. The title must both
    // go below that and still end in an ellipsis.
    EXPECT_LT(lines.titleFont.pointSizeF(), 17 * 0.75);
}

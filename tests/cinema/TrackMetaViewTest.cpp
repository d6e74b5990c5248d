/*
 * Checks how the current song's title, artist and artwork are laid out and painted, by rendering
 * widgets into images and reading pixels, or by asking for the fitted lines directly. Changes made
 * to the fake host after a view exists are announced with notify() before the next expectation.
 * Artwork is tested both through static paint calls on a cleared canvas and through real widgets,
 * where the parent is rendered so that a shadow outside the child is included.
 */
#include "cinema/TrackMetaView.h"
#include "cinema/ArtworkView.h"
#include "cinema/CinemaArtwork.h"
#include "cinema/CinemaFont.h"

#include "core/AppBrand.h"
#include "core/BoundedText.h"
#include "support/FakeCinemaHost.h"
#include "support/ViewShots.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vt;

namespace {

class TrackViewsTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::useTestFont();
        host.play(200, 20, true);
    }

    test::FakeCinemaHost host;
};

// The horizontal extent of the ink of rows [top, bottom).
std::pair<int, int> inkSpan(const QImage& image, int top, int bottom)
{
    // The start values are inverted: without any ink the result is {width, -1}, so left is greater
    // than right. Otherwise both ends are inclusive.
    int left = image.width();
    int right = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 60) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

QImage transparentRender(QWidget& view)
{
    // A new QImage holds undefined pixels, so it is cleared first. DrawChildren alone leaves out
    // the window background, which keeps alpha at zero wherever nothing was drawn and lets callers
    // read alpha as ink.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST_F(TrackViewsTest, TrackTextAlignsLeadingOrCentredAndCutsOnOneLine)
{
    host.song->title = QStringLiteral("Short");
    host.song->artist = QStringLiteral("Band");
    TrackMetaView leading(host, false, 24, 16);
    leading.resize(300, leading.heightForWidth(300));
    const double titleLine = QFontMetricsF(CinemaFont::font(24, QFont::Bold)).height();
    // Both line heights and the gap of 2 are added before rounding up once; rounding the lines
    // separately could give a pixel more.
    EXPECT_EQ(leading.height(),
              int(std::ceil(titleLine + 2 + QFontMetricsF(CinemaFont::font(16, QFont::Medium)).height())));
    const int titleHeight = int(titleLine);
    QImage image = transparentRender(leading);
    const auto [titleLeft, titleRight] = inkSpan(image, 0, titleHeight);
    const auto [artistLeft, artistRight] = inkSpan(image, titleHeight + 2, image.height());
    EXPECT_LE(titleLeft, 3);
    EXPECT_LE(artistLeft, 3);
    // Centred text would reach past the middle of the 300 pixel width, so ending before 150 also
    // proves the alignment.
    EXPECT_LT(titleRight, 150);
    // The title is white, the artist a dimmer white.
    int titleInk = 0;
    int artistInk = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            (y < titleHeight ? titleInk : artistInk) =
                std::max(y < titleHeight ? titleInk : artistInk, qAlpha(image.pixel(x, y)));
        }
    }
    EXPECT_EQ(titleInk, 255);
    EXPECT_NEAR(artistInk, 173, 4);

    TrackMetaView centred(host, true, 24, 16);
    centred.resize(300, centred.heightForWidth(300));
    image = transparentRender(centred);
    const auto [cl, cr] = inkSpan(image, 0, titleHeight);
    EXPECT_NEAR((cl + cr) / 2.0, 150, 3);

    // A title too long for the width ends cut, on one line.
    host.song->title = QStringLiteral("An extraordinarily long title that never fits in the space given");
    host.notify();
    const auto lines = leading.linesFor(300);
    EXPECT_TRUE(lines.title.endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetricsF(lines.titleFont).horizontalAdvance(lines.title), 300);
    // No minimum scale was set on this view, so the title keeps its full size and is cut instead
    // of shrunk.
    EXPECT_EQ(lines.titleFont.pointSizeF(), CinemaFont::font(24, QFont::Bold).pointSizeF());
    image = transparentRender(leading);
    test::saveViewShot(test::renderView(leading), QStringLiteral("track-text-cut"));
    EXPECT_LT(inkSpan(image, 0, titleHeight).second, 300);
}

TEST_F(TrackViewsTest, TrackTextShrinksToItsMinimumScaleBeforeCutting)
{
    TrackMetaView view(host, true, 34, 23);
    view.setMinimumScaleFactor(0.65);
    const QFont title = CinemaFont::font(34, QFont::Bold);
    host.song->title = QStringLiteral("Medium length title");
    host.notify();
    const double natural = QFontMetricsF(title).horizontalAdvance(host.song->title);

    // A little too wide: smaller, but whole.
    auto lines = view.linesFor(natural * 0.85);
    EXPECT_EQ(lines.title, host.song->title);
    EXPECT_LT(lines.titleFont.pointSizeF(), title.pointSizeF());
    EXPECT_GE(lines.titleFont.pointSizeF(), 0.65 * title.pointSizeF() - 1e-9);
    EXPECT_LE(QFontMetricsF(lines.titleFont).horizontalAdvance(lines.title), natural * 0.85);

    // Far too wide: at the floor, then cut.
    lines = view.linesFor(natural * 0.3);
    // At 0.65 scale the title still needs about 0.65 of its natural width, more than twice the 0.3
    // on offer, so shrinking stops at the floor and cutting does the rest.
    EXPECT_DOUBLE_EQ(lines.titleFont.pointSizeF(), 0.65 * title.pointSizeF());
    EXPECT_TRUE(lines.title.endsWith(QChar(0x2026)));

    // Nothing playing: the product's name and an empty artist line.
    host.song.reset();
    host.notify();
    lines = view.linesFor(400);
    EXPECT_EQ(lines.title, QStringLiteral("Versetide"));
    EXPECT_TRUE(lines.artist.isEmpty());
}

TEST_F(TrackViewsTest, HugeTrackTextIsFittedAsItsBoundedPrefix)
{
    QString title;
    // Each round adds 14 characters, so the loop stops after 715 rounds at 10,010.
    while (title.size() < 10'000) {
        title += QStringLiteral("Endless title ");
    }
    const QString artist(100'000, u'a');
    TrackMetaView view(host, false, 24, 16);
    view.setMinimumScaleFactor(0.5);
    // The bounded prefixes go in first to record what the view answers for them; the full strings
    // must later give identical results.
    host.song->title = boundedText(title);
    host.song->artist = boundedText(artist);
    host.notify();
    const double prefixHint = view.sizeHint().width();
    std::vector<TrackMetaView::Lines> prefixLines;
    for (const double width : {0.0, 150.0, 600.0, 4000.0}) {
        prefixLines.push_back(view.linesFor(width));
    }

    host.song->title = title;
    host.song->artist = artist;
    host.notify();
    EXPECT_EQ(view.sizeHint().width(), prefixHint) << "the hint measures no more than the prefix";
    // Indexes the recorded answers, so this loop has to go through the same widths in the same
    // order as the one above.
    int i = 0;
    for (const double width : {0.0, 150.0, 600.0, 4000.0}) {
        const TrackMetaView::Lines lines = view.linesFor(width);
        const TrackMetaView::Lines& expected = prefixLines[i++];
        EXPECT_EQ(lines.title, expected.title) << width;
        EXPECT_EQ(lines.artist, expected.artist) << width;
        EXPECT_EQ(lines.titleFont, expected.titleFont) << width;
        EXPECT_EQ(lines.artistFont, expected.artistFont) << width;
        // One character more than the bound is allowed, which leaves room for an ellipsis after a
        // full prefix.
        EXPECT_LE(lines.title.size(), boundedTextLength + 1) << width;
    }
}

TEST_F(TrackViewsTest, OutsideTextStaysPlain)
{
    host.song->title = QStringLiteral("<b>Bold</b> & Co");
    host.notify();
    TrackMetaView view(host, false, 20, 14);
    // 1000 pixels leave the short title uncut, so the tags and the ampersand must come back
    // exactly as stored instead of being read as markup.
    EXPECT_EQ(view.linesFor(1000).title, QStringLiteral("<b>Bold</b> & Co"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&view)->text(QAccessible::Name),
              QStringLiteral("<b>Bold</b> & Co"));
}

namespace {

// A wide image whose left, centre and right thirds have their own colours.
QImage threeBands(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Red covers everything, then a green square as tall as the image goes over the centre. At
    // 1280 x 720 it spans x 280 to 999 with red on both sides; a square image ends up all green.
    painter.fillRect(0, 0, width, height, Qt::red);
    painter.fillRect((width - height) / 2, 0, height, height, Qt::green);
    return image;
}

} // namespace

TEST(ArtworkViewTest, CardShowsTheCentreOfTheImageWithCurvedCorners)
{
    QImage canvas(300, 300, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    ArtworkView::paint(painter, QRectF(0, 0, 300, 300), threeBands(1280, 720));
    painter.end();
    test::saveViewShot(canvas, QStringLiteral("artwork-card"));
    // The centre 720 x 720 is all that shows.
    EXPECT_EQ(canvas.pixelColor(5, 150), QColor(Qt::green));
    EXPECT_EQ(canvas.pixelColor(295, 150), QColor(Qt::green));
    EXPECT_EQ(canvas.pixelColor(150, 150), QColor(Qt::green));
    // Corners of radius 13: the very corner is clear, just inside the curve is not.
    EXPECT_EQ(qAlpha(canvas.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(canvas.pixel(298, 298)), 0);
    // The corner's circle is centred at (13, 13). Pixel (6, 6) is about 9 away and inside it,
    // while (1, 1) is about 16 away and outside.
    EXPECT_EQ(qAlpha(canvas.pixel(6, 6)), 255);
    EXPECT_EQ(qAlpha(canvas.pixel(13, 0)), 255);

    // The card is the largest centred square: side 200 in a 300 x 200 frame, leaving (300 - 200) /
    // 2 = 50 on the left.
    EXPECT_EQ(ArtworkView::cardRect(QRectF(0, 0, 300, 200)), QRectF(50, 0, 200, 200));
    EXPECT_EQ(fillSourceRect(QSizeF(1280, 720), QSizeF(300, 300)), QRectF(280, 0, 720, 720));
}

TEST(ArtworkViewTest, CardCastsItsShadowBelow)
{
    QWidget parent;
    parent.resize(360, 360);
    ArtworkView view(&parent);
    view.setImage(threeBands(100, 100));
    // The card covers rows 30 to 329, and the 30 pixel margin gives the shadow room inside the
    // rendered parent.
    view.setGeometry(30, 30, 300, 300);
    const QImage image = test::renderView(parent, Qt::white);
    test::saveViewShot(image, QStringLiteral("artwork-card-shadow"));
    // Darker just below the card than just above it.
    const int below = qGray(image.pixel(180, 334));
    const int above = qGray(image.pixel(180, 27));
    EXPECT_LT(below, 245);
    EXPECT_LT(below, above - 5);
}

TEST(ArtworkViewTest, WithoutArtworkTheBrandPlaceholderFillsTheSameShape)
{
    // The glyph is 0.38 of the shorter side: 100 gives 38 and 400 gives 152.
    EXPECT_DOUBLE_EQ(BrandArtworkView::glyphSize(QSizeF(200, 100)), 38);
    EXPECT_DOUBLE_EQ(BrandArtworkView::glyphSize(QSizeF(400, 400)), 152);

    QImage canvas(300, 300, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    ArtworkView::paint(painter, QRectF(0, 0, 300, 300), std::nullopt);
    painter.end();
    test::saveViewShot(canvas, QStringLiteral("artwork-brand"));
    EXPECT_EQ(canvas.pixelColor(20, 20), AppBrand::electricBlue());
    EXPECT_EQ(qAlpha(canvas.pixel(1, 1)), 0);
    // The note's stem, a little right of the centre, is ice blue.
    bool iceBlue = false;
    for (int x = 140; x < 180; ++x) {
        iceBlue = iceBlue || canvas.pixelColor(x, 130) == AppBrand::iceBlue();
    }
    EXPECT_TRUE(iceBlue);

    BrandArtworkView brand;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&brand)->text(QAccessible::Name),
              QStringLiteral("Artwork unavailable"));
}

TEST(ArtworkViewTest, FullBleedFillsItsWholeFrame)
{
    QImage square(100, 100, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::blue);
    QPainter p(&square);
    p.fillRect(0, 0, 100, 10, Qt::red); // the top tenth is cut away at 800 x 500
    p.end();
    QImage canvas(800, 500, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    FullBleedArtwork::paint(painter, QRectF(0, 0, 800, 500), square);
    painter.end();
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(799, 499), QColor(Qt::blue));
    // 800 x 500 has the ratio 1.6, so the full width of 100 needs 100 / 1.6 = 62.5 rows, and half
    // of the remaining 37.5 is cut from the top.
    EXPECT_EQ(fillSourceRect(QSizeF(100, 100), QSizeF(800, 500)), QRectF(0, 18.75, 100, 62.5));
}

TEST_F(TrackViewsTest, ArtworkButtonOpensThePlayingApplication)
{
    // Rendered through a parent, as the window draws it with its shadow.
    QWidget parent;
    parent.resize(200, 200);
    CinemaArtwork artwork(host, false, &parent);
    artwork.resize(200, 200);
    // Hides the file's helper of the same name and ignores its argument: the parent is drawn, so
    // the image stays 200 x 200 even after the button is resized.
    const auto transparentRender = [&](QWidget&) {
        QImage image(parent.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        parent.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    EXPECT_FALSE(artwork.isEnabled());
    artwork.click();
    EXPECT_TRUE(host.opened.isEmpty());
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&artwork);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Open current music player"));
    EXPECT_EQ(artwork.toolTip(), QStringLiteral("Open the app playing this song"));

    const QUrl player = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/org.example.Player.desktop"));
    host.application = player;
    host.notify();
    EXPECT_TRUE(artwork.isEnabled());
    artwork.click();
    EXPECT_EQ(host.opened, (QList{player}));

    // No artwork: the brand placeholder, in the card.
    const QImage image = transparentRender(artwork);
    EXPECT_EQ(image.pixelColor(20, 20), AppBrand::electricBlue());
    host.image = threeBands(300, 100);
    host.notify();
    EXPECT_EQ(transparentRender(artwork).pixelColor(20, 20), QColor(Qt::green));

    artwork.setFullBleed(true);
    // Full bleed drops the graphics effect, and (2, 2), which the card's curve would leave clear,
    // is painted.
    EXPECT_EQ(artwork.graphicsEffect(), nullptr);
    EXPECT_EQ(transparentRender(artwork).pixelColor(2, 2), QColor(Qt::green));
    artwork.resize(200, 50);
    // A 200 x 50 frame has the ratio 4, so the full 300 width of the image is used with 75 of its
    // rows, and x 2 falls in the red left third.
    EXPECT_EQ(transparentRender(artwork).pixelColor(2, 2), QColor(Qt::red));
}

/*
 * Checks glyph drawing by name through pixel counts rather than stored reference pictures, so an
 * outline may change a little without failing. One list of names drives the checks on existence,
 * size and ink, and the same thresholded count then serves to show that unknown names leave a
 * canvas empty and that a glyph's ink lies on the expected side.
 */
#include "raster/SymbolImage.h"
#include "support/ViewShots.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vt;

namespace {

// Every symbol the player's views ask for.
const QStringList used{QStringLiteral("shuffle"),    QStringLiteral("backward.fill"), QStringLiteral("play.fill"),
                       QStringLiteral("pause.fill"), QStringLiteral("forward.fill"),  QStringLiteral("repeat"),
                       QStringLiteral("repeat.1"),   QStringLiteral("music.note")};

// Counts pixels with alpha above 128, each comparison adding 0 or 1, so the faint outer part of an
// antialiased edge is left out.
int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 128;
        }
    }
    return count;
}

} // namespace

TEST(SymbolImageTest, EveryUsedNameDrawsAGlyphOfItsOwnSize)
{
    for (const QString& name : used) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(SymbolImage::exists(name));
        const QSizeF size = SymbolImage::size(name, 40);
        EXPECT_GT(size.width(), 20);
        EXPECT_GT(size.height(), 20);
        EXPECT_LE(size.height(), 40);
        const QImage image = SymbolImage::image(name, 40, Qt::white, 2);
        EXPECT_EQ(image.devicePixelRatio(), 2);
        test::saveViewShot(image, QStringLiteral("symbol-") + name);
        // Ink covers a real share of the box, but not all of it.
        const int ink = opaquePixels(image);
        // Width and height are in device pixels, as is the ink count, so the shares below hold at
        // any pixel ratio: a box of 80 x 80 needs more than 640 and fewer than 5760 inked pixels.
        const int area = image.width() * image.height();
        EXPECT_GT(ink, area / 10);
        EXPECT_LT(ink, area * 9 / 10);
    }
    for (const QString& name : used) {
        EXPECT_TRUE(SymbolImage::names().contains(name)) << name.toStdString();
    }
    // One drawing per name, for the player's views and the settings alike.
    QStringList names = SymbolImage::names();
    // removeDuplicates() edits the list in place and returns how many entries it dropped, hence
    // the local copy.
    EXPECT_EQ(names.removeDuplicates(), 0);
}

TEST(SymbolImageTest, UnknownNamesDrawNothing)
{
    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // A missing suffix, a different case and a null string: lookup takes exact names only.
    for (const QString& name : {QStringLiteral("play"), QStringLiteral("Play.fill"), QString()}) {
        EXPECT_FALSE(SymbolImage::exists(name));
        EXPECT_FALSE(SymbolImage::paint(painter, name, canvas.rect(), 30, Qt::white));
        EXPECT_TRUE(SymbolImage::size(name, 30).isEmpty());
        EXPECT_TRUE(SymbolImage::image(name, 30, Qt::white).isNull());
    }
    painter.end();
    EXPECT_EQ(opaquePixels(canvas), 0);
}

TEST(SymbolImageTest, GlyphsKeepTheirShape)
{
    // Play points right: more ink in its left half; pause leaves a gap in its middle.
    const QImage play = SymbolImage::image(u"play.fill", 60, Qt::white);
    QImage left = play.copy(0, 0, play.width() / 2, play.height());
    // The right half takes the odd column: a width of 45 splits into 22 and 23.
    QImage right = play.copy(play.width() / 2, 0, play.width() - play.width() / 2, play.height());
    EXPECT_GT(opaquePixels(left), 2 * opaquePixels(right));

    const QImage pause = SymbolImage::image(u"pause.fill", 60, Qt::white);
    EXPECT_EQ(qAlpha(pause.pixel(pause.width() / 2, pause.height() / 2)), 0);
    EXPECT_EQ(qAlpha(pause.pixel(pause.width() / 5, pause.height() / 2)), 255);

    // Backward mirrors forward, up to the edge's antialiasing.
    const QImage forward = SymbolImage::image(u"forward.fill", 60, Qt::white);
    const QImage backward = SymbolImage::image(u"backward.fill", 60, Qt::white).mirrored(true, false);
    // The loop reads both images at the same coordinates, so unequal sizes must stop the test
    // here.
    ASSERT_EQ(forward.size(), backward.size());
    int differing = 0;
    for (int y = 0; y < forward.height(); ++y) {
        for (int x = 0; x < forward.width(); ++x) {
            differing += std::abs(qAlpha(forward.pixel(x, y)) - qAlpha(backward.pixel(x, y))) > 128;
        }
    }
    EXPECT_LT(differing, forward.height() * 2);
}

/*
 * Draws covers of known colours through WarpRenderer and judges the frames by their pixels,
 * allowing a few levels for the noise. A cover goes through prepare() first and is then put in a
 * WarpState, beside a previous cover where a fade is tested. The frame comes either straight from
 * render(), which fills an image, or from paint(), which draws through a QPainter at the target's
 * size. The last test holds the default renderer against one kept on the finest grid, so a cheaper
 * grid can't change the look unnoticed.
 */
#include "artwork/WarpRenderer.h"

#include "support/ImageDifference.h"

#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>

using namespace vt;

namespace {

// The edge lies at column 150, the middle of the image, so it falls in the middle of the prepared
// square as well.
QImage halves(QColor left, QColor right)
{
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(right);
    QPainter painter(&image);
    painter.fillRect(0, 0, 150, 300, left);
    return image;
}

QImage solid(QColor colour)
{
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The new image is left unfilled, so its pixels are arbitrary until render() writes them. A pixel
// that render() skipped would hardly match the colour a caller expects.
QImage render(WarpRenderer& renderer, const WarpState& state, double time, QSize size = {160, 110})
{
    QImage out(size, QImage::Format_RGB32);
    renderer.render(out, state, time);
    return out;
}

// Looks at the red channel alone, which is enough for the red and blue halves it is used on, where
// a moved edge changes red. Image b must be at least as large as a. The support header's
// test::largestDifference is a separate function, reached by its qualified name.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max(largest, std::abs(qRed(a.pixel(x, y)) - qRed(b.pixel(x, y))));
        }
    }
    return largest;
}

} // namespace

TEST(WarpRendererTest, PreparesAnOpaqueBlurredSquare)
{
    EXPECT_TRUE(WarpRenderer::prepare(QImage(), 1.5).isNull());
    const QImage prepared = WarpRenderer::prepare(halves(Qt::red, Qt::blue), 1);
    ASSERT_EQ(prepared.size(), QSize(WarpRenderer::side, WarpRenderer::side));
    EXPECT_EQ(qAlpha(prepared.pixel(0, 0)), 255);
    // Near each side the colour must still be almost pure, above 230 of 255, so the blur may not
    // carry one half across to the other's far side.
    EXPECT_GT(qRed(prepared.pixel(2, 32)), 230);
    EXPECT_GT(qBlue(prepared.pixel(61, 32)), 230);
    // The blur passes soften the edge between the halves.
    const QRgb middle = prepared.pixel(32, 32);
    // With an unblurred edge this pixel would be pure red or pure blue, leaving one of the two
    // channels at 0.
    EXPECT_GT(qRed(middle), 60);
    EXPECT_GT(qBlue(middle), 60);
}

TEST(WarpRendererTest, FillsEveryPixelWithTheCoverAndALittleNoise)
{
    WarpRenderer renderer;
    WarpState state;
    state.cover = WarpRenderer::prepare(solid(QColor(120, 80, 200)), 1);
    const QImage image = render(renderer, state, 12.5);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // A solid cover looks the same however it is warped, so the 3 levels are there for the
            // noise. ASSERT stops at the first bad pixel instead of reporting up to 17,600 of
            // them.
            ASSERT_NEAR(qRed(pixel), 120, 3) << x << "," << y;
            ASSERT_NEAR(qGreen(pixel), 80, 3);
            ASSERT_NEAR(qBlue(pixel), 200, 3);
        }
    }
}

TEST(WarpRendererTest, WarpsWithTimeAndRepeatsTheSameMoment)
{
    WarpRenderer renderer;
    WarpState state;
    state.cover = WarpRenderer::prepare(halves(Qt::red, Qt::blue), 1);
    const QImage a = render(renderer, state, 3);
    const QImage b = render(renderer, state, 3);
    const QImage c = render(renderer, state, 13);
    // Whole images are compared, so the noise has to repeat for the same time too, not just the
    // warp.
    EXPECT_EQ(a, b);
    // Noise within 3 levels either way explains a difference of 6 at most, so more than 40 means
    // the colours themselves have moved.
    EXPECT_GT(largestDifference(a, c), 40);
    // The cover's sides stay on their sides.
    EXPECT_GT(qRed(a.pixel(2, 55)), qBlue(a.pixel(2, 55)));
    EXPECT_GT(qBlue(a.pixel(157, 55)), qRed(a.pixel(157, 55)));
}

TEST(WarpRendererTest, FadesFromThePreviousCover)
{
    WarpRenderer renderer;
    WarpState state;
    state.previous = WarpRenderer::prepare(solid(QColor(0, 0, 200)), 1);
    state.cover = WarpRenderer::prepare(solid(QColor(200, 0, 0)), 1);
    for (const auto& [fade, red, blue] :
         {std::tuple{0.0, 0, 200}, std::tuple{0.25, 50, 150}, std::tuple{1.0, 200, 0}}) {
        // One renderer draws all three rounds with the same covers, so a change of fade alone must
        // reach the frame. The mix is linear: at 0.25, red is 0.25 x 200 = 50 and blue is 0.75 x
        // 200 = 150.
        state.fade = fade;
        const QRgb pixel = render(renderer, state, 0).pixel(80, 55);
        EXPECT_NEAR(qRed(pixel), red, 4) << fade;
        EXPECT_NEAR(qBlue(pixel), blue, 4) << fade;
    }
}

TEST(WarpRendererTest, PaintsScaledUpOverTheWholeTarget)
{
    WarpRenderer renderer;
    WarpState state;
    state.cover = WarpRenderer::prepare(solid(QColor(30, 160, 90)), 1);
    QImage out(640, 440, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    renderer.paint(painter, out.size(), state, 1);
    painter.end();
    // The corners and the centre: on the black ground a pixel left undrawn would read green 0
    // instead of about 160.
    for (const QPoint p : {QPoint(0, 0), QPoint(639, 0), QPoint(0, 439), QPoint(639, 439), QPoint(320, 220)}) {
        EXPECT_NEAR(qGreen(out.pixel(p)), 160, 4) << p.x() << "," << p.y();
    }
}

TEST(WarpRendererTest, FillsTargetsOfAnySize)
{
    WarpRenderer renderer;
    WarpState state;
    state.cover = WarpRenderer::prepare(solid(QColor(120, 80, 200)), 1);
    // From a single pixel to one more than render()'s default 160 x 110 each way. Odd sides test
    // the last row and column, where a grid need not fit evenly.
    for (const QSize size : {QSize(1, 1), QSize(2, 3), QSize(7, 5), QSize(161, 111)}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::black);
        renderer.render(image, state, 4);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ASSERT_NEAR(qRed(image.pixel(x, y)), 120, 3)
                    << size.width() << "x" << size.height() << " " << x << "," << y;
                ASSERT_NEAR(qBlue(image.pixel(x, y)), 200, 3);
            }
        }
    }
}

TEST(WarpRendererTest, LargerWindowsSampleACoarserGridThatLooksTheSame)
{
    // A busy cover with sharp edges, whose blurred field has the steepest
    // slopes a cover gives.
    QImage busy(600, 600, QImage::Format_RGB32);
    {
        // The inner block ends the painter before prepare() reads the image.
        QPainter painter(&busy);
        QLinearGradient gradient(0, 0, 600, 600);
        gradient.setColorAt(0, QColor(230, 120, 40));
        gradient.setColorAt(1, QColor(30, 60, 160));
        painter.fillRect(busy.rect(), gradient);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(250, 230, 60));
        painter.drawEllipse(QPointF(200, 220), 120, 120);
        painter.fillRect(330, 330, 200, 180, QColor(20, 160, 90));
        painter.fillRect(0, 0, 90, 600, Qt::white);
    }
    // Squares of black and white: the steepest slopes all over.
    QImage squares(600, 600, QImage::Format_RGB32);
    {
        QPainter painter(&squares);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                painter.fillRect(x * 200, y * 200, 200, 200, (x + y) % 2 ? Qt::white : Qt::black);
            }
        }
    }
    WarpState still;
    still.cover = WarpRenderer::prepare(busy, 1.5);
    WarpState vivid;
    vivid.cover = WarpRenderer::prepare(squares, 3);
    WarpState fading;
    fading.cover = WarpRenderer::prepare(halves(Qt::red, Qt::blue), 1.5);
    // By the rule of the fade test, 0.4 shows 40% of the halves over 60% of the busy cover.
    fading.previous = still.cover;
    fading.fade = 0.4;

    // The window's size, how often the half grid is halved again, and
    // whether the frame must be the finest grid's exactly.
    const std::tuple<QSize, int, bool> cases[] = {
        {{640, 440}, 0, true},    {{700, 480}, 0, true},    {{1280, 880}, 1, false},  {{1283, 881}, 1, false},
        {{1920, 1080}, 1, false}, {{1080, 1920}, 1, false}, {{2560, 1440}, 2, false},
    };
    for (const auto& [size, levels, exact] : cases) {
        WarpRenderer capped;
        // The argument caps the work before the grid gets coarser; the largest int keeps this
        // renderer on the finest grid as the reference.
        WarpRenderer finest(std::numeric_limits<int>::max());
        EXPECT_EQ(capped.coarserGrids(SoftImage::renderedSize(size)), levels) << size.width() << "x" << size.height();
        for (const auto& [state, time] : {std::pair{still, 0.0}, std::pair{vivid, 7.3}, std::pair{fading, 41.0}}) {
            QImage a(size, QImage::Format_RGB32);
            QImage b(size, QImage::Format_RGB32);
            QPainter pa(&a);
            capped.paint(pa, size, state, time);
            pa.end();
            QPainter pb(&b);
            finest.paint(pb, size, state, time);
            pb.end();
            const int difference = test::largestDifference(a, b);
            // With no halving both renderers use the same grid and must agree exactly. A coarser
            // grid may be off by up to 3 levels.
            if (exact) {
                EXPECT_EQ(difference, 0) << size.width() << "x" << size.height() << " at " << time;
            } else {
                EXPECT_LE(difference, 3) << size.width() << "x" << size.height() << " at " << time;
            }
        }
    }
}

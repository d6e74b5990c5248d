#include "raster/GaussianBlur.h"
#include "raster/RasterTarget.h"
#include "raster/SoftImage.h"
#include "support/WideLoopSwitch.h"

#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>

using namespace vt;

namespace {

// Row widths about the wide loops' steps of four and eight pixels.
constexpr int widths[] = {1, 7, 8, 9, 33, 640};
// Places of a row's first pixel, off the 16- and 32-byte alignments.
constexpr int offsets[] = {0, 1, 3, 5};
// Pixels past a row's end: rows of an image whose stride is not a multiple
// of the wide steps start each at another alignment.
constexpr int paddings[] = {0, 3};
constexpr double opacities[] = {0, 0.5, 1};

// Random premultiplied pixels at `opacity`, with runs of clear and of
// opaque ones as a picture has, which the loops take shortcuts over.
QImage picture(QSize size, quint32 seed, double opacity)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int run = (x / 8 + y) % 3;
            int alpha = run == 0 ? 0 : run == 1 ? 255 : int(random.bounded(256));
            alpha = int(std::lround(alpha * opacity));
            image.setPixel(x, y,
                           qPremultiply(qRgba(int(random.bounded(256)), int(random.bounded(256)),
                                              int(random.bounded(256)), alpha)));
        }
    }
    return image;
}

QImage opaque(QSize size, quint32 seed)
{
    return picture(size, seed, 1).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Every wide loop gives its portable twin's pixels, whatever the width, the
// place and alignment of the row, the stride, the opacity of what is laid
// and the device pixel ratio of what is drawn on.
TEST(WideLoopsTest, GiveThePortablePixels)
{
    for (const int width : widths) {
        for (const int offset : offsets) {
            for (const int padding : paddings) {
                const QSize area(offset + width + padding, 9);
                for (const double opacity : opacities) {
                    // Laying a picture, from a part of it that starts off
                    // the alignment too.
                    const QImage over = picture(QSize(width + 1, 9), quint32(width + offset), opacity);
                    const auto [laid, laidPortable] = test::wideAndPortable([&] {
                        QImage image = picture(area, 7, 1);
                        const RasterTarget target{&image, {}, QRegion(image.rect())};
                        target.lay(QPoint(offset, 0), over, QRect(0, 0, width, 5));
                        target.lay(QPoint(offset - 1, 0), over, QRect(1, 5, width, 4));
                        return image;
                    });
                    EXPECT_EQ(laid, laidPortable)
                        << "lay " << width << " at " << offset << " padded by " << padding << " at opacity " << opacity;
                }
                // Scaling up from the rendered size and from another, dimmed
                // as a window under a sheet is.
                const QSize size(width, 9);
                for (const QSize source : {SoftImage::renderedSize(size), QSize(width / 3 + 2, 4)}) {
                    const QImage small = opaque(source, quint32(width));
                    for (const double dim : {0.0, 0.4}) {
                        const auto [scaled, scaledPortable] = test::wideAndPortable([&] {
                            QImage image(area, QImage::Format_RGB32);
                            image.fill(Qt::black);
                            SoftImage().drawScaledUp(
                                RasterTarget{&image, QPoint(offset, 0), QRegion(QRect(QPoint(offset, 0), size))}, size,
                                small, dim);
                            return image;
                        });
                        EXPECT_EQ(scaled, scaledPortable) << "scale " << width << " from " << source.width() << " at "
                                                          << offset << " padded by " << padding << " dimmed by " << dim;
                    }
                    for (const qreal ratio : {1.0, 2.0}) {
                        const auto [drawn, drawnPortable] = test::wideAndPortable([&] {
                            QImage image(area * ratio, QImage::Format_ARGB32_Premultiplied);
                            image.setDevicePixelRatio(ratio);
                            image.fill(Qt::black);
                            QPainter painter(&image);
                            painter.translate(offset, 0);
                            SoftImage().drawScaledUp(painter, size, small, 0.2);
                            painter.end();
                            return image;
                        });
                        EXPECT_EQ(drawn, drawnPortable) << "draw " << width << " from " << source.width() << " at "
                                                        << offset << " at ratio " << ratio;
                    }
                }
                // Blurring a view into a larger picture's rows.
                for (const double deviation : {0.8, 2.5}) {
                    const QImage whole = picture(QSize(area.width(), 7), quint32(width), 0.5);
                    const auto [blurred, blurredPortable] = test::wideAndPortable([&] {
                        QImage image = whole.copy();
                        QImage view(image.bits() + image.bytesPerLine() + offset * 4, width, 5, image.bytesPerLine(),
                                    image.format());
                        GaussianBlur(deviation).apply(view);
                        return image;
                    });
                    EXPECT_EQ(blurred, blurredPortable)
                        << "blur " << width << " at " << offset << " padded by " << padding << " by " << deviation;
                }
            }
        }
    }
}

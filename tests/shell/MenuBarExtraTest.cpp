// The tray icon as a Linux panel shows it, over the dark panels most
// desktops have and over light ones: through the StatusNotifierItem's
// pixmaps and through the XEmbed tray's paint.

#include "shell/MenuBarExtra.h"

#include "appstate/AppPresence.h"
#include "core/PlatformWording.h"

#include "support/FakePlayerMenuHost.h"
#include "support/RecordingActivationPolicy.h"
#include "support/TempDefaults.h"
#include "support/ViewShots.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace vt {
namespace {

// WCAG's relative luminance and contrast ratio.
double luminance(QRgb pixel)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) + 0.0722 * channel(qBlue(pixel));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The icon's solid pixels: what stays of it however the panel blends.
bool solid(const QImage& ink, int x, int y)
{
    return x >= 0 && y >= 0 && x < ink.width() && y < ink.height() && qAlpha(ink.pixel(x, y)) >= 250;
}

struct Reading {
    // The least contrast of the silhouette's outermost solid pixels with the
    // panel behind them.
    double edge = 0;
    // The contrast of the lightest and darkest solid pixels: a figure shows
    // on the icon, not a blank patch.
    double figure = 0;
    int edgePixels = 0;
};

// `shown` is the icon over the panel's colour, `ink` the icon alone.
Reading read(const QImage& shown, const QImage& ink, QRgb panel)
{
    Reading out;
    out.edge = 21;
    double lightest = 0;
    double darkest = 1;
    QRgb light = 0;
    QRgb dark = 0;
    for (int y = 0; y < ink.height(); ++y) {
        for (int x = 0; x < ink.width(); ++x) {
            if (!solid(ink, x, y)) {
                continue;
            }
            const QRgb pixel = shown.pixel(x, y);
            const double l = luminance(pixel);
            if (l >= lightest) {
                lightest = l;
                light = pixel;
            }
            if (l <= darkest) {
                darkest = l;
                dark = pixel;
            }
            if (!solid(ink, x - 1, y) || !solid(ink, x + 1, y) || !solid(ink, x, y - 1) || !solid(ink, x, y + 1)) {
                out.edge = std::min(out.edge, contrast(pixel, panel));
                ++out.edgePixels;
            }
        }
    }
    out.figure = out.edgePixels ? contrast(light, dark) : 0;
    if (!out.edgePixels) {
        out.edge = 0;
    }
    return out;
}

QImage over(const QImage& icon, QRgb panel)
{
    QImage out(icon.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(panel);
    QPainter painter(&out);
    painter.drawImage(0, 0, icon);
    return out;
}

TEST(MenuBarExtraTest, TheTrayIconReadsOnADarkPanelAndALightOne)
{
    if constexpr (PlatformWording::macWording) {
        GTEST_SKIP() << "the menu bar tints its template image to fit";
    }
    test::TempDefaults temp;
    test::RecordingActivationPolicy policy;
    AppPresence presence(temp.defaults(), policy);
    test::FakePlayerMenuHost host;
    MenuBarExtra extra(presence, host);
    const QIcon icon = extra.icon().icon();
    for (const int pixels : {16, 22, 24}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(pixels, pixels))) << pixels;
    }

    for (const int pixels : {16, 22, 24}) {
        const QSize size(pixels, pixels);
        // A StatusNotifierItem sends the icon's pixmaps; the panel lays them
        // over itself.
        const QImage pixmap = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(pixmap.size(), size);
        for (const QRgb panel : {qRgb(0, 0, 0), qRgb(255, 255, 255)}) {
            const QString name = QStringLiteral("tray-%1-%2")
                                     .arg(pixels)
                                     .arg(panel == qRgb(0, 0, 0) ? QStringLiteral("black") : QStringLiteral("white"));
            SCOPED_TRACE(name.toStdString());
            // The XEmbed tray paints the icon into its own window over the
            // panel's background.
            QImage painted(size, QImage::Format_ARGB32_Premultiplied);
            painted.fill(panel);
            QPainter painter(&painted);
            icon.paint(&painter, painted.rect());
            painter.end();
            QImage ink(size, QImage::Format_ARGB32_Premultiplied);
            ink.fill(Qt::transparent);
            QPainter inkPainter(&ink);
            icon.paint(&inkPainter, ink.rect());
            inkPainter.end();
            test::saveViewShot(painted.scaled(size * 8), name);

            for (const auto& [way, shown, alone] :
                 {std::tuple{"pixmap", over(pixmap, panel), pixmap}, std::tuple{"paint", painted, ink}}) {
                SCOPED_TRACE(way);
                const Reading reading = read(shown, alone, panel);
                EXPECT_GT(reading.edgePixels, pixels * 2) << "the icon fills its square";
                EXPECT_GE(reading.edge, 3.0);
                EXPECT_GE(reading.figure, 3.0);
            }
        }
    }
}

} // namespace
} // namespace vt

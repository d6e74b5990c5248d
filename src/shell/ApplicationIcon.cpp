#include "ApplicationIcon.h"

#include "ApplicationIdentity.h"

#include "core/AppBrand.h"

#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace vt::ApplicationIcon {

namespace {

// Enough for a title bar, a taskbar and a window switcher.
constexpr int windowSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// What panels ask of a tray icon; a StatusNotifierItem sends each of these.
constexpr int traySizes[] = {16, 22, 24, 32, 48, 64};

// The tray tile's blues, lighter than the application's: each stands apart
// by a contrast of more than 3.5 from black, from white and from the white
// logo on it.
const QColor& trayTop()
{
    static const QColor value = QColor::fromRgb(30, 130, 255);
    return value;
}

const QColor& trayBottom()
{
    static const QColor value = QColor::fromRgb(0, 96, 235);
    return value;
}

QImage logo(QSize size)
{
    // The logo's face is cut out of it: drawn apart, so the tile shows through.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    AppBrand::drawLogo(&painter, QRectF(QPointF(0, 0), QSizeF(size)), Qt::white);
    return image;
}

// The logo in white, `fraction` of the tile's width, on whole pixels.
void drawLogoOn(QPainter& painter, const QRectF& tile, double fraction)
{
    const QSizeF logoSize = QSizeF(AppBrand::menuBarImageSize).scaled(tile.size() * fraction, Qt::KeepAspectRatio);
    const QPointF logoOrigin(tile.center().x() - logoSize.width() / 2, tile.center().y() - logoSize.height() / 2);
    const QRect target(QPoint(int(std::floor(logoOrigin.x())), int(std::floor(logoOrigin.y()))),
                       QSize(int(std::ceil(logoSize.width())), int(std::ceil(logoSize.height()))));
    painter.drawImage(target, logo(target.size()));
}

// How a tile of the logo looks: its blues from the top left corner to the
// bottom right, a sheen from the top, and the logo's share of its width.
struct TileLook {
    QColor top;
    QColor bottom;
    bool sheen;
    double logoFraction;
};

QImage tileImage(int pixels, int margin, const TileLook& look)
{
    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (pixels <= 0) {
        return out;
    }
    const QRectF tile(margin, margin, pixels - 2 * margin, pixels - 2 * margin);
    const double radius = tile.width() * 0.225;

    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(tile, radius, radius);
    QLinearGradient brand(tile.topLeft(), tile.bottomRight());
    brand.setColorAt(0, look.top);
    brand.setColorAt(1, look.bottom);
    painter.fillPath(shape, brand);
    if (look.sheen) {
        QLinearGradient sheen(tile.topLeft(), tile.bottomLeft());
        sheen.setColorAt(0, QColor(255, 255, 255, 46));
        sheen.setColorAt(1, QColor(255, 255, 255, 0));
        painter.fillPath(shape, sheen);
    }
    drawLogoOn(painter, tile, look.logoFraction);
    return out;
}

// Renders the tray image at each paint's own size, so no panel gets a
// scaled copy.
class TrayIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(rect.width(), rect.height());
        if (side <= 0) {
            return;
        }
        const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage tray = trayImage(int(std::lround(side * ratio)));
        tray.setDevicePixelRatio(ratio);
        const QRect square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        painter->drawImage(square, tray);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return QPixmap::fromImage(trayImage(actualSize(size, mode, state).width()));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int pixels : traySizes) {
            sizes.append(QSize(pixels, pixels));
        }
        return sizes;
    }

    QIconEngine* clone() const override { return new TrayIconEngine; }
    QString key() const override { return QStringLiteral("VersetideTray"); }
};

} // namespace

QImage image(int pixels)
{
    // A whole-pixel margin keeps the tile's edges sharp at the small sizes.
    return tileImage(pixels, std::max(1, int(std::lround(pixels / 16.0))),
                     {AppBrand::electricBlue(), AppBrand::deepCobalt(), true, 0.74});
}

QImage trayImage(int pixels)
{
    // The panel spaces its icons itself: a pixel keeps the corners' curve.
    return tileImage(pixels, std::max(1, pixels / 24), {trayTop(), trayBottom(), false, 0.8});
}

QIcon trayIcon()
{
    return QIcon(new TrayIconEngine);
}

QIcon icon()
{
    // Every size of the window's icon goes to the window manager with each
    // window, so it gets these few rather than the theme's largest too.
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(ApplicationIdentity::desktopFileName));
    QIcon out;
    for (const int pixels : windowSizes) {
        const QSize size(pixels, pixels);
        const QPixmap pixmap = themed.isNull() ? QPixmap() : themed.pixmap(size, 1.0);
        out.addPixmap(pixmap.size() == size ? pixmap : QPixmap::fromImage(image(pixels)));
    }
    return out;
}

} // namespace vt::ApplicationIcon

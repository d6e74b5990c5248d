#include "ApplicationIcon.h"

#include "ApplicationIdentity.h"

#include "core/AppBrand.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace vt::ApplicationIcon {

namespace {

// Enough for a title bar, a taskbar and a window switcher.
constexpr int windowSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

QImage logo(QSize size)
{
    // The logo's face is cut out of it: drawn apart, so the tile shows through.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    AppBrand::drawLogo(&painter, QRectF(QPointF(0, 0), QSizeF(size)), Qt::white);
    return image;
}

} // namespace

QImage image(int pixels)
{
    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (pixels <= 0) {
        return out;
    }
    // A whole-pixel margin keeps the tile's edges sharp at the small sizes.
    const int margin = std::max(1, int(std::lround(pixels / 16.0)));
    const QRectF tile(margin, margin, pixels - 2 * margin, pixels - 2 * margin);
    const double radius = tile.width() * 0.225;

    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(tile, radius, radius);
    QLinearGradient brand(tile.topLeft(), tile.bottomRight());
    brand.setColorAt(0, AppBrand::electricBlue());
    brand.setColorAt(1, AppBrand::deepCobalt());
    painter.fillPath(shape, brand);
    QLinearGradient sheen(tile.topLeft(), tile.bottomLeft());
    sheen.setColorAt(0, QColor(255, 255, 255, 46));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillPath(shape, sheen);

    const QSizeF logoSize = QSizeF(AppBrand::menuBarImageSize).scaled(tile.size() * 0.74, Qt::KeepAspectRatio);
    const QPointF logoOrigin(tile.center().x() - logoSize.width() / 2, tile.center().y() - logoSize.height() / 2);
    const QRect target(QPoint(int(std::floor(logoOrigin.x())), int(std::floor(logoOrigin.y()))),
                       QSize(int(std::ceil(logoSize.width())), int(std::ceil(logoSize.height()))));
    painter.drawImage(target, logo(target.size()));
    return out;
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

/*
 * Paints the Spotify tile and fetches the installed application's icon for it. The first request
 * for the image starts a single coroutine lookup for the process, and until it ends the tile shows
 * the word instead. A found icon is kept in the shared logo and announced by its changed signal,
 * on which the existing tiles repaint; an unsuccessful lookup is not announced or repeated.
 */
#include "SpotifyBrandIcon.h"

#include "DesktopEntryIcon.h"
#include "SettingsAppearance.h"

#include "platform/PlayerIdentity.h"
#include "platform/Workspace.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vt {

SpotifyBrandIcon::SpotifyBrandIcon(QWidget* parent) : QWidget(parent)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&SpotifyBrandLogo::shared(), &SpotifyBrandLogo::changed, this, qOverload<>(&QWidget::update));
}

// A missing icon and a null image both come back as no value. The workspace is held by reference
// while the coroutine is suspended, so it must outlive the task.
QCoro::Task<std::optional<QImage>> SpotifyBrandIcon::lookUp(const Workspace& workspace)
{
    QCoro::Task<std::optional<QImage>> reading = desktopEntryIcon(PlayerIdentity::spotify, workspace, 88);
    std::optional<QImage> out = co_await std::move(reading);
    if (!out || out->isNull()) {
        co_return std::nullopt;
    }
    co_return out;
}

const std::optional<QImage>& SpotifyBrandIcon::image()
{
    return SpotifyBrandLogo::shared().image();
}

SpotifyBrandLogo& SpotifyBrandLogo::shared()
{
    static SpotifyBrandLogo logo;
    return logo;
}

const std::optional<QImage>& SpotifyBrandLogo::image()
{
    if (!m_started) {
        // Set before the call because a QCoro task starts running at once: should changed be
        // emitted before it first suspends, a listener calling image() must not begin a second
        // lookup.
        m_started = true;
        lookUpOnce(this);
    }
    return m_image;
}

QCoro::Task<void> SpotifyBrandLogo::lookUpOnce(SpotifyBrandLogo* logo)
{
    // The logo lives as long as the process.
    QCoro::Task<std::optional<QImage>> reading = SpotifyBrandIcon::lookUp(Workspace::system());
    logo->m_image = co_await std::move(reading);
    if (logo->m_image) {
        emit logo->changed();
    }
}

void SpotifyBrandIcon::paintTile(QPainter& painter, const QRectF& rect, const std::optional<QImage>& logo)
{
    // All measures below are in the 60-point tile and scaled by the width alone, so the rectangle
    // should be square. At 120 wide the scale is 2 and the corner radius of 15 is drawn as 30.
    const double scale = rect.width() / side;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(rect.topLeft());
    painter.scale(scale, scale);
    const QRectF tile(0, 0, side, side);
    QPainterPath shape;
    shape.addRoundedRect(tile, 15, 15);
    // The shadow: a soft dark copy two points lower.
    painter.fillPath(shape.translated(0, 2), QColor(0, 0, 0, 77));
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, QColor::fromRgbF(0.22f, 0.22f, 0.22f));
    fill.setColorAt(1, QColor::fromRgbF(0.11f, 0.11f, 0.11f));
    painter.fillPath(shape, fill);
    QLinearGradient rim(tile.topLeft(), tile.bottomLeft());
    rim.setColorAt(0, QColor(255, 255, 255, 61));
    rim.setColorAt(1, QColor(255, 255, 255, 10));
    QPainterPath inner;
    inner.addRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 14.5, 14.5);
    painter.setPen(QPen(QBrush(rim), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(inner);
    const QRectF content(8, 8, 44, 44);
    if (logo && !logo->isNull()) {
        // Fits the icon into the box without distortion: 512 x 256 becomes 44 x 22, placed at (8,
        // 19).
        const QSizeF fitted = QSizeF(logo->size()).scaled(content.size(), Qt::KeepAspectRatio);
        const QRectF target(content.center().x() - fitted.width() / 2, content.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        painter.drawImage(target, *logo);
    } else {
        painter.setPen(Qt::white);
        painter.setFont(SettingsAppearance::font(10, QFont::Bold));
        painter.drawText(content, Qt::AlignCenter, QStringLiteral("Spotify"));
    }
    painter.restore();
}

void SpotifyBrandIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintTile(painter, QRectF(rect()), image());
}

} // namespace vt

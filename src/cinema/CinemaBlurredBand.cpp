/*
 * Paints a softened copy of the cover that fades in from top to bottom. The setters store their
 * value and ask for a repaint, and a new cover also drops the rendered image. The paint event
 * renders again when that image is gone or was made for another size, so a change of opacity
 * reuses the finished one.
 */
#include "CinemaBlurredBand.h"

#include "core/Logging.h"
#include "raster/GaussianBlur.h"
#include "raster/ImageAllocation.h"
#include "raster/SoftImage.h"

#include <QLinearGradient>
#include <QPainter>

namespace vt {

namespace {

// The blur at the soft content's reduced size: radius 18.
constexpr double bandDeviation = 18.0 / 2 / SoftImage::scaleDown;

} // namespace

CinemaBlurredBand::CinemaBlurredBand(QWidget* parent) : Composited(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CinemaBlurredBand::setArtwork(const std::optional<QImage>& artwork)
{
    // No cover counts as key 0, which is also the starting key, so clearing an empty band does
    // nothing.
    const qint64 key = artwork ? artwork->cacheKey() : 0;
    if (key != m_artworkKey) {
        m_artworkKey = key;
        m_artwork = artwork.value_or(QImage());
        m_rendered = QImage();
        update();
    }
}

void CinemaBlurredBand::setOpacity(double opacity)
{
    if (opacity != m_opacity) {
        m_opacity = opacity;
        update();
    }
}

void CinemaBlurredBand::paintEvent(QPaintEvent*)
{
    // An invisible band skips the costly render as well as the drawing.
    if (m_opacity <= 0 || m_artwork.isNull()) {
        return;
    }
    if (m_rendered.isNull() || m_renderedFor != size()) {
        render();
    }
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawImage(0, 0, m_rendered);
}

void CinemaBlurredBand::render()
{
    m_renderedFor = size();
    const QSize small = SoftImage::renderedSize(size());
    static ImageAllocation allocation(vtCinema, "the blurred band");
    m_rendered = QImage(small, QImage::Format_ARGB32_Premultiplied);
    if (!allocation.holds(m_rendered, small)) {
        return;
    }
    m_rendered.fill(QColor(0, 0, 0, qRound(0.32 * 255)));
    QPainter painter(&m_rendered);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The cover fills the band, cut to its aspect.
    const QSizeF cover = QSizeF(m_artwork.size()).scaled(QSizeF(small), Qt::KeepAspectRatioByExpanding);
    // The overhang is split evenly: a square cover on a 200 x 50 image becomes 200 x 200 and
    // starts at y = -75.
    const QRectF target(QPointF((small.width() - cover.width()) / 2, (small.height() - cover.height()) / 2), cover);
    painter.drawImage(target, m_artwork);
    // The painter has to let go of the image before the blur rewrites its pixels.
    painter.end();
    GaussianBlur(bandDeviation).apply(m_rendered);
    QPainter mask(&m_rendered);
    // DestinationIn keeps the picture's colours and multiplies them by the gradient's alpha, so
    // the top 42% vanishes and the last tenth stays whole.
    mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QLinearGradient gradient(0, 0, 0, small.height());
    gradient.setColorAt(0, Qt::transparent);
    gradient.setColorAt(0.42, Qt::transparent);
    gradient.setColorAt(0.65, QColor(0, 0, 0, qRound(0.35 * 255)));
    gradient.setColorAt(0.9, Qt::black);
    gradient.setColorAt(1, Qt::black);
    mask.fillRect(m_rendered.rect(), gradient);
    mask.end();
    // Kept at the band's size, so a repaint is a plain copy.
    m_rendered = m_rendered.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    allocation.holds(m_rendered, size());
}

} // namespace vt

/*
 * Paints a row of three dots whose look follows how far playback has moved through a gap. The
 * position becomes one progress value, from which each dot takes its own stage and then its scale,
 * lift, glow and opacity. The glow is a single blurred white disc, kept between paints and drawn
 * stretched beneath each dot that glows.
 */
#include "LyricsIntroDots.h"

#include "InstrumentalDotAppearance.h"
#include "LyricGlyphs.h"

#include <QPainter>

#include <cmath>

namespace vt {

namespace {

// In font sizes, three dots and two gaps make up the frame's width: 3 * 0.42 + 2 * 0.22 = 1.7, the
// factor in size(), so these change together.
constexpr qreal dotSize = 0.42;
constexpr qreal dotGap = 0.22;
// The glow sprite is blurred at the largest radius the dots reach.
constexpr qreal glowRadius = 0.28;

} // namespace

QSizeF LyricsIntroDots::size(qreal fontSize)
{
    return QSizeF(1.7 * fontSize, 1.2 * fontSize);
}

qreal LyricsIntroDots::glowMargin(qreal fontSize)
{
    return glowRadius * fontSize;
}

bool LyricsIntroDots::needsFrames(const Inputs& dots, bool reduceMotion)
{
    // Under Reduce Motion the fill only moves on with the model's updates.
    return dots.active && dots.playing && !reduceMotion;
}

const QImage& LyricsIntroDots::glowSprite(qreal fontSize, qreal scale)
{
    // One sprite is kept, for the last font size and pixel ratio; a change of either blurs a new
    // one.
    if (m_glow.isNull() || m_glowFontSize != fontSize || m_glow.devicePixelRatio() != scale) {
        const qreal d = dotSize * fontSize;
        QImage disc(std::max(1, int(std::ceil(d * scale))), std::max(1, int(std::ceil(d * scale))),
                    QImage::Format_ARGB32_Premultiplied);
        disc.fill(Qt::transparent);
        disc.setDevicePixelRatio(scale);
        {
            // The scope ends the painter before the disc is read for the blur.
            QPainter painter(&disc);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(QRectF(0, 0, d, d));
        }
        m_glow = LyricGlyphs::glow(disc, glowRadius * fontSize);
        m_glowFontSize = fontSize;
    }
    return m_glow;
}

void LyricsIntroDots::paint(QPainter& painter, const QRectF& rect, const Inputs& dots, double position,
                            bool reduceMotion)
{
    const qreal fontSize = dots.fontSize;
    const QSizeF frame = size(fontSize);
    const QPointF origin(rect.center().x() - frame.width() / 2, rect.center().y());
    const double progress = InstrumentalDotAppearance::progress(position, dots.start, dots.end);
    const qreal d = dotSize * fontSize;
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QImage& glow = glowSprite(fontSize, scale);
    // Half of what the sprite is wider than a dot, in logical pixels.
    const qreal glowMargin = (glow.width() / scale - d) / 2;
    const double opacity = painter.opacity();
    const QTransform outer = painter.transform();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i) {
        const auto look =
            InstrumentalDotAppearance::state(InstrumentalDotAppearance::stage(i, progress), dots.active, reduceMotion);
        // The centres stand 0.21, 0.85 and 1.49 font sizes from the frame's left edge.
        const QPointF centre(origin.x() + d / 2 + (d + dotGap * fontSize) * i, origin.y() + look.lift * fontSize);
        QTransform local = outer;
        // Moving first and scaling after lets a dot swell about its own centre.
        local.translate(centre.x(), centre.y());
        local.scale(look.scale, look.scale);
        painter.setTransform(local);
        const QRectF dot(-d / 2, -d / 2, d, d);
        if (look.glow > 0) {
            // The shadow's radius grows from 0.08 to 0.28 font sizes with
            // the glow: the one sprite is drawn grown to match.
            const qreal radiusShare = (0.08 + 0.2 * look.glow) / glowRadius;
            // A glow of 0.5 gives 0.18 / 0.28, about 0.64 of the full margin.
            const qreal margin = glowMargin * radiusShare;
            painter.setOpacity(opacity * 0.9 * look.glow);
            painter.drawImage(dot.adjusted(-margin, -margin, margin, margin), glow);
        }
        painter.setOpacity(opacity * look.opacity);
        painter.drawEllipse(dot);
    }
    // The caller gets its transform and opacity back; pen, brush and render hint stay changed.
    painter.setTransform(outer);
    painter.setOpacity(opacity);
}

} // namespace vt

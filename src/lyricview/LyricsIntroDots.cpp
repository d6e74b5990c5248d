#include "LyricsIntroDots.h"

#include "InstrumentalDotAppearance.h"
#include "LyricGlyphs.h"
#include "LyricAccessibility.h"
#include "LyricViewHost.h"

#include "platform/Accessibility.h"
#include "platform/FrameClock.h"
#include "platform/WindowVisibility.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace vt {

namespace {

constexpr qreal dotSize = 0.42;
constexpr qreal dotGap = 0.22;
// The glow sprite is blurred at the largest radius the dots reach.
constexpr qreal glowRadius = 0.28;

} // namespace

QSizeF InstrumentalDots::size(qreal fontSize)
{
    return QSizeF(1.7 * fontSize, 1.2 * fontSize);
}

qreal InstrumentalDots::glowMargin(qreal fontSize)
{
    return glowRadius * fontSize;
}

const QImage& InstrumentalDots::glowSprite(qreal fontSize, qreal scale)
{
    if (m_glow.isNull() || m_glowFontSize != fontSize || m_glow.devicePixelRatio() != scale) {
        const qreal d = dotSize * fontSize;
        QImage disc(std::max(1, int(std::ceil(d * scale))), std::max(1, int(std::ceil(d * scale))),
                    QImage::Format_ARGB32_Premultiplied);
        disc.fill(Qt::transparent);
        disc.setDevicePixelRatio(scale);
        {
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

void InstrumentalDots::paint(QPainter& painter, const QRectF& rect, qreal fontSize, double position, double start,
                             double end, bool active, bool reduceMotion)
{
    const QSizeF frame = size(fontSize);
    const QPointF origin(rect.center().x() - frame.width() / 2, rect.center().y());
    const double progress = InstrumentalDotAppearance::progress(position, start, end);
    const qreal d = dotSize * fontSize;
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QImage& glow = glowSprite(fontSize, scale);
    const qreal glowMargin = (glow.width() / scale - d) / 2;
    const double opacity = painter.opacity();
    const QTransform outer = painter.transform();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i) {
        const auto look = InstrumentalDotAppearance::state(InstrumentalDotAppearance::stage(i, progress), active,
                                                           reduceMotion);
        const QPointF centre(origin.x() + d / 2 + (d + dotGap * fontSize) * i, origin.y() + look.lift * fontSize);
        QTransform local = outer;
        local.translate(centre.x(), centre.y());
        local.scale(look.scale, look.scale);
        painter.setTransform(local);
        const QRectF dot(-d / 2, -d / 2, d, d);
        if (look.glow > 0) {
            // The shadow's radius grows from 0.08 to 0.28 font sizes with
            // the glow: the one sprite is drawn grown to match.
            const qreal radiusShare = (0.08 + 0.2 * look.glow) / glowRadius;
            const qreal margin = glowMargin * radiusShare;
            painter.setOpacity(opacity * 0.9 * look.glow);
            painter.drawImage(dot.adjusted(-margin, -margin, margin, margin), glow);
        }
        painter.setOpacity(opacity * look.opacity);
        painter.drawEllipse(dot);
    }
    painter.setTransform(outer);
    painter.setOpacity(opacity);
}

LyricsIntroDots::LyricsIntroDots(LyricViewHost& host, QWidget* parent, FrameClock* frameClock,
                                 Accessibility* accessibility)
    : LyricSurface(host, parent, frameClock, accessibility)
{
}

void LyricsIntroDots::hostChanged()
{
    schedule();
    update();
}

LyricsIntroDots::~LyricsIntroDots() = default;

void LyricsIntroDots::setFontSize(qreal size)
{
    m_fontSize = size;
    updateGeometry();
    update();
}

void LyricsIntroDots::setActive(bool active)
{
    m_active = active;
    schedule();
    update();
}

void LyricsIntroDots::setPlaying(bool playing)
{
    m_playing = playing;
    schedule();
    update();
}

void LyricsIntroDots::setGap(double start, double end)
{
    m_start = start;
    m_end = end;
    update();
}

void LyricsIntroDots::setAccessibilityDescription(const QString& description)
{
    setAccessibleName(description);
}

void LyricsIntroDots::schedule()
{
    // Every frame of the screen, only while something can be seen moving.
    setTicking(m_active && m_playing && !m_accessibility.reduceMotion() && isWindowVisible());
}

QSize LyricsIntroDots::sizeHint() const
{
    const qreal margin = 2 * InstrumentalDots::glowMargin(m_fontSize);
    const QSizeF size = InstrumentalDots::size(m_fontSize) + QSizeF(margin, margin);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void LyricsIntroDots::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_dots.paint(painter, QRectF(rect()), m_fontSize, m_host.interpolatedPosition(), m_start, m_end, m_active,
                 m_accessibility.reduceMotion());
}

} // namespace vt

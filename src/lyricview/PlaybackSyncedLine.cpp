#include "PlaybackSyncedLine.h"

#include "LyricViewHost.h"

#include "platform/Accessibility.h"
#include "platform/FrameClock.h"

#include <QPainter>
#include <QPaintEvent>

#include <cmath>

namespace vt {

PlaybackSyncedLine::PlaybackSyncedLine(LyricViewHost& host, QWidget* parent, FrameClock* frameClock,
                                       Accessibility* accessibility)
    : LyricSurface(host, parent, frameClock, accessibility)
{
    m_view.setHidden(!isWindowVisible(), m_frameClock.now());
}

void PlaybackSyncedLine::visibilityChanged(bool visible)
{
    m_view.setHidden(!visible, m_frameClock.now());
    updateFrames();
    update();
}

void PlaybackSyncedLine::frame(double frameTime)
{
    m_frameTime = frameTime;
    update();
}

PlaybackSyncedLine::~PlaybackSyncedLine() = default;

void PlaybackSyncedLine::setLine(const LyricLine& line, std::optional<QList<LyricMotion::WordGroup>> groups)
{
    m_line = line;
    m_groups = std::move(groups);
    refresh();
}

void PlaybackSyncedLine::setFontSize(qreal size)
{
    m_fontSize = size;
    refresh();
}

void PlaybackSyncedLine::setActive(bool active)
{
    m_active = active;
    refresh();
}

CompositedLyricLine PlaybackSyncedLine::inputs() const
{
    return CompositedLyricLine::read(m_host, m_line, m_fontSize, m_active);
}

void PlaybackSyncedLine::refresh(bool force)
{
    CompositedLyricLine next = inputs();
    if (!force && m_applied && *m_applied == next) {
        return;
    }
    const QSizeF before = m_view.sizeThatFits(std::nullopt);
    // The groups are not compared, so they are only looked up to be used.
    next.groups = m_groups ? *m_groups : m_host.wordGroups(m_line);
    next.apply(m_view, devicePixelRatioF(), m_accessibility.reduceMotion(), m_frameClock.now());
    m_applied = std::move(next);
    setAccessibleName(m_view.accessibleText());
    if (m_view.sizeThatFits(std::nullopt) != before) {
        updateGeometry();
    }
    updateFrames();
    update();
}

void PlaybackSyncedLine::updateFrames()
{
    const bool needs = m_view.needsFrames();
    if (!needs) {
        // The next run paints from the clock's time until its first frame.
        m_frameTime = 0;
    }
    setTicking(needs);
}

QSize PlaybackSyncedLine::sizeHint() const
{
    const QSizeF size = m_view.sizeThatFits(std::nullopt);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

int PlaybackSyncedLine::heightForWidth(int width) const
{
    return int(std::ceil(m_view.sizeThatFits(qreal(width)).height()));
}

void PlaybackSyncedLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}

void PlaybackSyncedLine::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_view.stop();
    m_applied.reset();
    updateFrames();
}

void PlaybackSyncedLine::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_applied) {
        refresh(true);
    }
}

void PlaybackSyncedLine::paintEvent(QPaintEvent*)
{
    // A move to a screen of another scale renders the glyphs again.
    if (m_applied && devicePixelRatioF() != m_view.scale()) {
        refresh(true);
    }
    QPainter painter(this);
    const double now = isTicking() && m_frameTime > 0 ? m_frameTime : m_frameClock.now();
    m_view.paint(painter, QRectF(rect()), now);
}

} // namespace vt

#include "PlaybackSyncedLine.h"

#include "LyricAccessibility.h"
#include "LyricViewHost.h"

#include "platform/Accessibility.h"
#include "platform/FrameClock.h"
#include "platform/WindowVisibility.h"

#include <QPainter>
#include <QPaintEvent>

#include <cmath>

namespace vt {

PlaybackSyncedLine::PlaybackSyncedLine(LyricViewHost& host, QWidget* parent, FrameClock* frameClock,
                                       Accessibility* accessibility)
    : QWidget(parent),
      m_host(host),
      m_frameClock(frameClock ? *frameClock : FrameClock::application()),
      m_accessibility(accessibility ? *accessibility : Accessibility::application()),
      m_visibility(new WindowVisibility(this, this))
{
    LyricAccessibility::install();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    m_frames = m_frameClock.subscribe([this](double frameTime) {
        m_frameTime = frameTime;
        update();
    });
    connect(&m_host, &LyricViewHost::changed, this, [this] { refresh(); });
    // Reduce Motion is not among the compared inputs, but it must end the
    // motion at once.
    connect(&m_accessibility, &Accessibility::changed, this, [this] { refresh(true); });
    connect(m_visibility, &WindowVisibility::visibleChanged, this, [this](bool visible) {
        m_view.setHidden(!visible, m_frameClock.now());
        updateFrames();
        update();
    });
    m_view.setHidden(!m_visibility->isVisible(), m_frameClock.now());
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
    return CompositedLyricLine::read(m_host, m_line, m_groups ? *m_groups : m_host.wordGroups(m_line), m_fontSize,
                                     m_active);
}

void PlaybackSyncedLine::refresh(bool force)
{
    CompositedLyricLine next = inputs();
    if (!force && m_applied && *m_applied == next) {
        return;
    }
    const QSizeF before = m_view.sizeThatFits(std::nullopt);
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
    m_frames->setActive(needs);
}

bool PlaybackSyncedLine::isTicking() const
{
    return m_frames->isActive();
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
    const double now = m_frames->isActive() && m_frameTime > 0 ? m_frameTime : m_frameClock.now();
    m_view.paint(painter, QRectF(rect()), now);
}

} // namespace vt

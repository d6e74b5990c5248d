/*
 * Shows the playback position as a filled track with optional times, and turns clicks and drags
 * into seeks on the host. evaluate() takes the position from the host, or from the pointer during
 * a drag, and derives the texts and the fill fraction. A rate-limited subscription calls it while
 * a visible bar plays, and a second one glides the fill and fades the knob in between. Repaints
 * are requested when the picture's key differs from the one last painted, and the painted picture
 * itself is cached under that key.
 */
#include "PlaybackBar.h"

#include "CinemaAccessible.h"
#include "CinemaFont.h"
#include "CinemaHost.h"
#include "MediaControlButtonStyle.h"
#include "PicturePaint.h"
#include "PlaybackTimeLabel.h"

#include "platform/Accessibility.h"
#include "platform/FrameClock.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

constexpr double spacing = 14;
constexpr double capsuleHeight = 12;
constexpr double knobSide = 12;
const QColor labelColor(255, 255, 255, qRound(0.68 * 255));
const QColor trackColor(255, 255, 255, qRound(0.28 * 255));

QFont labelFont()
{
    return CinemaFont::font(14, QFont::Medium);
}

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color)
{
    if (rect.width() <= 0) {
        return;
    }
    // Half the shorter side keeps the ends round even for a short fill: 4 wide and 12 high gives a
    // radius of 2.
    const double radius = std::min(rect.width(), rect.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

} // namespace

PlaybackBar::PlaybackBar(CinemaHost& host, bool showsTimes, FrameClock* clock, Accessibility* accessibility,
                         QWidget* parent)
    : Composited(parent), m_host(&host), m_showsTimes(showsTimes), m_clock(clock ? clock : &FrameClock::application()),
      m_accessibility(accessibility ? accessibility : &Accessibility::application())
{
    CinemaAccessible::install();
    setMouseTracking(true);
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The two subscriptions differ in purpose: this one samples the position at a limited rate,
    // the other runs only while a glide or a fade is under way.
    m_refresh = m_clock->subscribe([this](double) { evaluate(); });
    m_refresh->setMaximumRate(refreshRate);
    m_glide = m_clock->subscribe([this](double) { glide(); });
    m_elapsedText = PlaybackTimeLabel::format(0);
    m_remainingText = remainingText(0, 0);
    connect(&host, &CinemaHost::changed, this, [this] {
        evaluate();
        updateRefresh();
    });
    evaluate();
    updateRefresh();
}

PlaybackBar::~PlaybackBar() = default;

void PlaybackBar::setShowsTimes(bool shows)
{
    if (shows != m_showsTimes) {
        m_showsTimes = shows;
        update();
    }
}

double PlaybackBar::fillFraction(double position, double duration, bool hasSong)
{
    // Written as a negation so that a NaN duration is refused along with zero and negative ones. A
    // position of 45 in 180 gives 0.25.
    if (!hasSong || !(duration > 0)) {
        return 0;
    }
    const double f = position / duration;
    if (std::isnan(f) || f < 0) {
        return 0;
    }
    return f >= 1 ? 1 : f;
}

double PlaybackBar::knobOffset(double fraction, double trackWidth)
{
    // Centres the knob on the end of the fill but keeps it inside the track. On a track of 200 the
    // fractions 0, 0.5 and 1 give 0, 94 and 188; a track narrower than the knob gives 0.
    return std::max(std::min(fraction * trackWidth - knobSide / 2, trackWidth - knobSide), 0.0);
}

QString PlaybackBar::remainingText(double position, double duration)
{
    // A position past the end, or a NaN, shows as zero remaining time.
    const double r = duration - position;
    // U+2212, the minus sign, not a hyphen.
    return QStringLiteral("\u2212") + PlaybackTimeLabel::format(r >= 0 ? r : 0);
}

QString PlaybackBar::elapsedText() const
{
    return m_elapsedText;
}

QString PlaybackBar::remainingText() const
{
    return m_remainingText;
}

QString PlaybackBar::helpText() const
{
    return canSeek() ? QStringLiteral("Click or drag to seek") : QStringLiteral("Playback position unavailable");
}

bool PlaybackBar::canSeek() const
{
    return m_host && m_host->snapshot() && m_host->duration() > 0;
}

double PlaybackBar::labelWidth(const QString& text) const
{
    // Asked on every frame for the same few texts.
    if (const auto found = m_labelWidths.constFind(text); found != m_labelWidths.constEnd()) {
        return *found;
    }
    // Playback keeps producing new texts, so the cache is emptied once it passes 64 entries. The
    // text alone can be the key because the font is fixed.
    if (m_labelWidths.size() > 64) {
        m_labelWidths.clear();
    }
    const double width = std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(text));
    m_labelWidths.insert(text, width);
    return width;
}

QRectF PlaybackBar::trackRect() const
{
    double left = 0;
    double right = width();
    if (m_showsTimes) {
        // With labels 30 and 36 wide in a bar of 400, the track runs from 44 to 350. The width is
        // held at zero when the labels leave no room, which the seeking code checks for.
        left = labelWidth(elapsedText()) + spacing;
        right -= labelWidth(remainingText()) + spacing;
    }
    return QRectF(left, 0, std::max(right - left, 0.0), barHeight);
}

QSize PlaybackBar::sizeHint() const
{
    return {m_showsTimes ? 260 : 160, barHeight};
}

QSize PlaybackBar::minimumSizeHint() const
{
    return {0, barHeight};
}

bool PlaybackBar::isRefreshing() const
{
    return m_refresh->isActive();
}

void PlaybackBar::updateRefresh()
{
    // Sampling is pointless while paused or out of sight, so each of these must hold; whatever
    // changes one of them has to call this again.
    const bool run = m_host && m_host->isPlaying() && m_host->widgetVisible() && isVisible();
    m_refresh->setActive(run);
}

void PlaybackBar::evaluate()
{
    if (!m_host) {
        return;
    }
    const double duration = m_host->duration();
    // During a drag the pointer decides the position, so playback going on underneath does not
    // pull the knob away.
    m_position = m_scrub ? *m_scrub * duration : m_host->interpolatedPosition(m_host->now());
    m_elapsedText = PlaybackTimeLabel::format(m_position);
    m_remainingText = remainingText(m_position, duration);
    const double fraction = fillFraction(m_position, duration, m_host->snapshot().has_value());
    if (fraction != m_fraction) {
        const double now = m_clock->now();
        // While scrubbing the fill must stay under the pointer, so it jumps instead of gliding.
        const bool animate = !m_accessibility->reduceMotion() && !m_scrub && m_host->isPlaying();
        // Has to be read before the glide fields and m_fraction change, since it is computed from
        // them. A glide cut short thus continues from where it is seen.
        m_glideFrom = shownFraction(now);
        m_glideStart = now;
        // One sampling interval long, so the fill arrives about when the next sample is due and
        // seems to move steadily.
        m_glideDuration = animate ? 1 / refreshRate : 0;
        m_fraction = fraction;
        m_glide->setActive(animate);
    }
    if (const QString help = helpText(); help != toolTip()) {
        setToolTip(help);
    }
    updatePicture();
}

PlaybackBar::Picture PlaybackBar::picture(double now) const
{
    const double knobOpacity = m_scrub ? 1.0 : shownKnobOpacity(now);
    const double pixels = shownFraction(now) * trackRect().width() * m_scale;
    // The fill is keyed in eighths of a device pixel, so smaller movements cause no repaint. Half
    // of a 300 wide track at a scale of 2 is 300 pixels, or 2400.
    return {std::llround(pixels * 8), int(std::lround(knobOpacity * 255)), m_showsTimes ? elapsedText() : QString(),
            m_showsTimes ? remainingText() : QString()};
}

void PlaybackBar::updatePicture()
{
    if (picture(m_clock->now()) != m_painted) {
        update();
    }
}

double PlaybackBar::shownFraction(double now) const
{
    if (m_glideDuration <= 0) {
        return m_fraction;
    }
    // Halfway through a glide from 0.2 to 0.3 this is 0.5 and the fill shows 0.25; after the end
    // it stays at the goal.
    const double t = std::clamp((now - m_glideStart) / m_glideDuration, 0.0, 1.0);
    return m_glideFrom + (m_fraction - m_glideFrom) * t;
}

double PlaybackBar::shownKnobOpacity(double now) const
{
    return m_knobFrom + (m_knobTo - m_knobFrom) * MediaControlButtonStyle::hoverProgress(now - m_knobStart);
}

void PlaybackBar::glide()
{
    const double now = m_clock->now();
    // Both are decided before the repaint request and acted on after it, so the final state is
    // still shown before the frames stop.
    const bool moving = now - m_glideStart < m_glideDuration;
    const bool fading = now - m_knobStart < MediaControlButtonStyle::hoverDuration;
    updatePicture();
    if (!moving && !fading) {
        m_glide->setActive(false);
    }
}

void PlaybackBar::setHovering(bool hovering)
{
    if (hovering == m_hovering) {
        return;
    }
    m_hovering = hovering;
    // A scrub keeps the knob shown even when the pointer is off the track.
    const double target = (m_hovering || m_scrub) ? 1 : 0;
    if (target == m_knobTo) {
        return;
    }
    const double now = m_clock->now();
    const bool animate = !m_accessibility->reduceMotion();
    // The fade starts from the opacity seen now, so it is read before m_knobTo changes. Without
    // animation both ends are equal and the start lies far in the past, which counts as a finished
    // fade.
    m_knobFrom = animate ? shownKnobOpacity(now) : target;
    m_knobTo = target;
    m_knobStart = animate ? now : -1e9;
    if (animate) {
        m_glide->setActive(true);
    }
    update();
}

double PlaybackBar::trackFraction(double x) const
{
    const QRectF track = trackRect();
    // Needs a track wider than zero, which the callers check first. Positions beyond either end
    // are held at 0 or 1.
    return std::clamp((x - track.left()) / track.width(), 0.0, 1.0);
}

void PlaybackBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !trackRect().contains(event->position())) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    // The press is handled as the first move of the drag, so a plain click already sets the scrub
    // position.
    mouseMoveEvent(event);
}

void PlaybackBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        setHovering(trackRect().contains(event->position()));
        return;
    }
    if (canSeek() && trackRect().width() > 0) {
        const bool starting = !m_scrub;
        m_scrub = trackFraction(event->position().x());
        if (starting) {
            // The knob shows at once while scrubbing.
            m_knobFrom = m_knobTo = 1;
            m_knobStart = -1e9;
        }
        evaluate();
    }
}

void PlaybackBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    // The host gets a single seek, on release; until then the drag changes only what the bar
    // shows.
    if (canSeek() && trackRect().width() > 0 && m_host) {
        m_host->seek(trackFraction(event->position().x()));
    }
    // Cleared before the calls below: setHovering would otherwise keep the knob for the scrub, and
    // evaluate would go on showing the pointer's position.
    m_scrub.reset();
    // m_hovering still holds its value from before the drag. Matching the knob to it lets
    // setHovering fade the knob out from full when the release falls outside the track.
    m_knobTo = m_knobFrom = m_hovering ? 1 : 0;
    setHovering(trackRect().contains(event->position()));
    evaluate();
}

void PlaybackBar::leaveEvent(QEvent* event)
{
    // A drag may leave the bar; the release then settles the hover state.
    if (!m_dragging) {
        setHovering(false);
    }
    QWidget::leaveEvent(event);
}

void PlaybackBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Sampling stops while the bar is hidden, so the position is brought up to date before it is
    // shown.
    evaluate();
    updateRefresh();
}

void PlaybackBar::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hidden bar costs no frames; it shows the latest place when shown again.
    m_glideDuration = 0;
    m_knobStart = -1e9;
    m_glide->setActive(false);
    updateRefresh();
}

void PlaybackBar::adjust(double step)
{
    if (!canSeek()) {
        return;
    }
    // The host takes a fraction of the duration: a step of 10 from 60 in a song of 200 seeks to
    // 0.35.
    m_host->seek((m_position + step) / m_host->duration());
}

void PlaybackBar::accessibilityIncrement()
{
    adjust(accessibilityStep);
}

void PlaybackBar::accessibilityDecrement()
{
    adjust(-accessibilityStep);
}

void PlaybackBar::paintEvent(QPaintEvent* event)
{
    // The window repaints the bar over its moving background on each of its
    // frames; the bar's own look changes far less often, and its picture is
    // laid straight over the backing store where it can take it.
    const double now = m_clock->now();
    // Set before picture(), which uses it to express the fill in device pixels.
    m_scale = devicePixelRatioF();
    m_painted = picture(now);
    const auto paint = [&](QPainter& target) { paintBar(target, now); };
    QPoint offset;
    QPaintDevice* device = redirected(&offset);
    paintPicture(*this, device, offset, event->region(), m_picture, m_painted, paint);
}

void PlaybackBar::paintTimes(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF track = trackRect();
    painter.setFont(labelFont());
    painter.setPen(labelColor);
    // Taking the spacing off again leaves the label's own measured width, so these rectangles
    // depend on how trackRect places the track.
    painter.drawText(QRectF(0, 0, track.left() - spacing, barHeight), Qt::AlignLeft | Qt::AlignVCenter, elapsedText());
    painter.drawText(QRectF(track.right() + spacing, 0, width() - track.right() - spacing, barHeight),
                     Qt::AlignRight | Qt::AlignVCenter, remainingText());
}

void PlaybackBar::paintBar(QPainter& painter, double now)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF track = trackRect();
    if (m_showsTimes) {
        // Laid into the bar's clear picture they are the pixels drawing
        // them there gives, and nothing else overlaps them.
        if (const QPaintDevice* device = painter.device()) {
            // The times have their own cached picture, keyed by size and texts, so a moving fill
            // does not draw the text again.
            const QImage& times = m_times.image(*device, size(), Times{elapsedText(), remainingText()},
                                                [this](QPainter& target) { paintTimes(target); });
            painter.drawImage(QPointF(0, 0), times);
        }
    }
    const double y = (barHeight - capsuleHeight) / 2;
    const double fraction = shownFraction(now);
    fillCapsule(painter, QRectF(track.left(), y, track.width(), capsuleHeight), trackColor);
    fillCapsule(painter, QRectF(track.left(), y, fraction * track.width(), capsuleHeight), Qt::white);
    // The same rule as in picture(); if the two differed, a visible change of the knob could go
    // without a repaint.
    const double knobOpacity = m_scrub ? 1.0 : shownKnobOpacity(now);
    if (knobOpacity > 0) {
        painter.setOpacity(knobOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        const double x = track.left() + knobOffset(fraction, track.width());
        painter.drawEllipse(QRectF(x, (barHeight - knobSide) / 2, knobSide, knobSide));
    }
}

} // namespace vt

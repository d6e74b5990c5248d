/*
 * Chooses the player's composition from the view's size and the host's flags, then places and
 * fades the child views to match. A host change or a resize runs evaluate(), which recomputes
 * m_metrics, sets visibility, starts glides, places the children and ends in tick(). While
 * something moves, the frame clock calls tick(), which advances the glides and applies their
 * opacities; updateAnimating() stops the frames once all have settled. Everything between
 * evaluations reads the stored m_metrics, so it must be current before place() or tick() runs.
 */
#include "VersetideCinemaView.h"

#include "ArtworkOnlyView.h"
#include "BackgroundHost.h"
#include "CinemaArtwork.h"
#include "CinemaBlurredBand.h"
#include "CinemaHost.h"
#include "CinemaTransportControls.h"
#include "CompositedView.h"
#include "PlayerArtworkBackground.h"
#include "StillLayerEffect.h"
#include "WidgetModeClickArea.h"
#include "WidgetOpacity.h"

#include "lyricview/LyricsStack.h"

#include "platform/Accessibility.h"
#include "platform/FrameClock.h"

#include <QCursor>

#include <algorithm>

namespace vt {

namespace {

double clamp(double x, double lo, double hi)
{
    return std::min(std::max(x, lo), hi);
}

} // namespace

VersetideCinemaView::VersetideCinemaView(Hosts hosts, QWidget* parent, FrameClock* clock, Accessibility* accessibility)
    : QWidget(parent), m_host(hosts.cinema), m_frameClock(clock ? clock : &FrameClock::application()),
      m_accessibility(accessibility ? accessibility : &Accessibility::application()),
      m_pointer([] { return QCursor::pos(); })
{
    m_background = new PlayerArtworkBackground(hosts.background, this, m_frameClock, m_accessibility);
    m_background->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_clickArea = new WidgetModeClickArea([this] { m_host.cycleWidgetMode(); }, this);

    m_main = new QWidget(m_clickArea);
    CompositedView::declareHolder(*m_main);
    m_lyricsLayout = new CinemaLyricsLayout(m_host, hosts.lyrics, hosts.clock, m_frameClock, m_accessibility, m_main);
    m_artworkOnly = new ArtworkOnlyView(m_host, m_frameClock, m_accessibility, m_main);

    // Siblings stack in the order they are created: the full cover lies over the main group, and
    // the strip over both.
    m_fullArtwork = new CinemaArtwork(m_host, true, m_clickArea);
    m_band = new CinemaBlurredBand(m_fullArtwork);
    m_strip = new CinemaHoverStrip(
        m_host, m_frameClock, m_accessibility, [this](bool hovering) { setHoveringBottom(hovering); }, m_clickArea);

    // Needs the main group, lyrics layout, full artwork and strip, so it comes after all of them
    // are built.
    setStillLayer(true);

    m_animation = m_frameClock->subscribe([this](double now) { tick(now); });
    connect(&m_host, &CinemaHost::changed, this, &VersetideCinemaView::evaluate);
    evaluate();
}

VersetideCinemaView::~VersetideCinemaView() = default;

QWidget* VersetideCinemaView::band() const
{
    return m_band;
}

double VersetideCinemaView::bandOpacity() const
{
    return m_band->opacity();
}

StillLayerEffect* VersetideCinemaView::stillLayer() const
{
    return qobject_cast<StillLayerEffect*>(m_clickArea->graphicsEffect());
}

void VersetideCinemaView::setStillLayer(bool composited)
{
    // An effect on the click area is the only record of the state, so asking for the current state
    // does nothing.
    if (composited == (stillLayer() != nullptr)) {
        return;
    }
    LyricsStack* column = m_lyricsLayout->lyricsStack();
    if (!composited) {
        // Qt deletes the effect here. The column's repaint hook goes with it, so that the column
        // returns to its own updates.
        m_clickArea->setGraphicsEffect(nullptr);
        column->setRepaint({});
        return;
    }
    StillLayerEffect::Parts parts;
    parts.under = {m_main};
    parts.over = {m_fullArtwork, m_strip};
    parts.column = column;
    // Repainted through the background under them, which Qt paints with
    // what lies over it and nothing else.
    parts.repaint = [this](const QRect& area) { m_background->update(area); };
    m_clickArea->setGraphicsEffect(new StillLayerEffect(*m_clickArea, std::move(parts)));
    // The column reports areas in its own coordinates. The click area and the background share one
    // geometry, so mapping to the first suits the second: with the column at (500, 100), a point
    // (0, 20) becomes (500, 120).
    column->setRepaint([this, column](const QRegion& area) {
        m_background->update(area.translated(column->mapTo(m_clickArea, QPoint(0, 0))));
    });
}

bool VersetideCinemaView::reduceMotion() const
{
    // The pointer clears itself if the Accessibility object is destroyed; motion then counts as
    // allowed.
    return m_accessibility && m_accessibility->reduceMotion();
}

VersetideCinemaView::Metrics VersetideCinemaView::metrics(QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    Metrics m;
    m.fullArtwork = m_host.usesFullArtwork(size);
    // The lyrics layout also holds while lyrics load, before there are lines to show.
    m.lyricsLayout = m_host.showLyrics()
        && (m_host.presentation() == PlaybackPresentation::loadingLyrics() || m_host.hasLyricLines());
    // The height test comes first to keep the division from running on an empty view.
    m.immersive = h > 0 && w / h >= 1.25 && w >= 640 && m_host.effectiveLayoutMode() == PlayerLayoutMode::full;
    if (m.immersive) {
        // With controls visible, 1200 x 800 gives min(408, 520, 760) = 408, hence a title of 26.52
        // and an artist of 17.952. Hiding the controls raises only the height limit, here to 576.
        m.side = std::min({0.34 * w, h * (m_host.mediaControlsVisible() ? 0.65 : 0.72), 760.0});
        m.titleSize = clamp(0.065 * m.side, 24, 34);
        m.artistSize = clamp(0.044 * m.side, 17, 23);
    } else {
        // At 400 x 600 the smaller share is 40, raised to 52; the title's 14.56 then becomes 15
        // and the artist's 9.88 becomes 13.
        m.side = clamp(std::min(0.1 * w, 0.15 * h), 52, 140);
        m.titleSize = clamp(0.28 * m.side, 15, 36);
        m.artistSize = clamp(0.19 * m.side, 13, 24);
    }
    m.stripHeight = clamp(0.09 * w, 88, 140);
    m.stripInset = clamp(0.1 * w, 28, 54);
    // The immersive layout has no strip, as its controls sit under the artwork. A collapsed layout
    // still loading has none either, until there are lyric lines.
    m.hasStrip = m_host.mediaControlsVisible()
        && (m.fullArtwork || (m_host.showLyrics() && m_host.hasLyricLines() && !m.immersive));
    m.hasBand = m.fullArtwork && m_host.mediaControlsVisible();
    return m;
}

VersetideCinemaView::Composition VersetideCinemaView::composition() const
{
    // Full artwork is tested first because the lyrics flag is computed independently and may be
    // set at the same time.
    if (m_metrics.fullArtwork) {
        return Composition::fullArtwork;
    }
    if (!m_metrics.lyricsLayout) {
        return Composition::artworkOnly;
    }
    return m_metrics.immersive ? Composition::immersive : Composition::collapsed;
}

void VersetideCinemaView::setHoveringBottom(bool hovering)
{
    // False means there is nothing to apply, which makes repeated hover reports harmless.
    if (!m_strip->setHovering(hovering, m_frameClock->now(), reduceMotion())) {
        return;
    }
    updateAnimating();
    tick(m_frameClock->now());
}

void VersetideCinemaView::evaluate()
{
    m_metrics = metrics(QSizeF(size()));
    const Metrics& m = m_metrics;
    const double now = m_frameClock->now();
    // Nothing glides before the view is first shown.
    const bool animate = m_shown && !reduceMotion();

    m_main->setVisible(!m.fullArtwork);
    m_lyricsLayout->setVisible(m.lyricsLayout);
    m_artworkOnly->setVisible(!m.lyricsLayout);
    m_fullArtwork->setVisible(m.fullArtwork);
    m_band->setVisible(m.hasBand);
    m_band->setArtwork(m_host.artwork());

    // Compared before m_lastShowLyrics is updated below. The content drops to 0 and fades back to
    // 1, whichever way the lyrics were toggled.
    if (m_evaluated && m_host.showLyrics() != m_lastShowLyrics && animate) {
        m_content.jump(0);
        m_content.glide(1, now);
    }
    m_lastShowLyrics = m_host.showLyrics();
    m_lyricsLayout->compose(m, m_host.mediaControlsVisible(), now, animate);

    // A strip that (re)appears asks where the pointer is, so a hover left
    // from before never shows the transport while the pointer is elsewhere.
    if (m.hasStrip && (!m_strip->isPresent() || !m_evaluated)) {
        m_strip->setVisible(true);
        // Worked out by hand in screen coordinates, since place() has not yet moved the strip. The
        // height is cut to an int just as place() does it, so 94.5 gives 94 in both.
        const QRect strip(mapToGlobal(QPoint(0, height() - int(m.stripHeight))), QSize(width(), int(m.stripHeight)));
        m_strip->resetHovering(strip.contains(m_pointer()));
    }
    // Set after the test above, which needs the strip's previous presence to notice that it
    // reappears.
    m_strip->setPresent(m.hasStrip);

    m_evaluated = true;
    place();
    updateAnimating();
    // Applies opacities now instead of at the next frame, which may not come when nothing is
    // animating.
    tick(now);
}

void VersetideCinemaView::place()
{
    const QRect all = rect();
    m_background->setGeometry(all);
    m_clickArea->setGeometry(all);
    m_main->setGeometry(all);
    m_lyricsLayout->setGeometry(all);
    m_artworkOnly->setGeometry(all);
    m_fullArtwork->setGeometry(all);
    m_band->setGeometry(all);
    m_lyricsLayout->reflow(QRectF(all), m_host.mediaControlsVisible());

    const int stripHeight = int(m_metrics.stripHeight);
    m_strip->place(QRect(0, height() - stripHeight, width(), stripHeight), m_metrics.fullArtwork, m_metrics.stripInset);
}

void VersetideCinemaView::tick(double now)
{
    // True means the layout needs placing again, so its geometry follows before the fades are
    // applied.
    if (m_lyricsLayout->advance(now)) {
        place();
    }
    m_strip->advance(now);
    m_content.advance(now);
    m_lyricsLayout->fadeControls(m_metrics.lyricsLayout);
    m_strip->fade();
    // The band has no glide of its own; it follows the strip's value and so stays in step with the
    // transport.
    m_band->setOpacity(m_metrics.hasBand ? m_strip->shown() : 0);
    // applyOpacity() shows the widget for any opacity above 0, which would undo the hiding
    // evaluate() did for the full cover.
    if (!m_metrics.fullArtwork) {
        applyOpacity(m_main, m_content.value());
    }
    updateAnimating();
}

void VersetideCinemaView::updateAnimating()
{
    m_animation->setActive(m_lyricsLayout->isAnimating() || m_strip->isAnimating() || m_content.isRunning());
}

void VersetideCinemaView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Stays set through later hides, so changes may glide from the first show on.
    m_shown = true;
}

// A strip that appeared under a still pointer never heard it enter, so it
// hears no leave either; the pointer leaving the whole view ends its hover.
void VersetideCinemaView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHoveringBottom(false);
}

void VersetideCinemaView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    evaluate();
}

} // namespace vt

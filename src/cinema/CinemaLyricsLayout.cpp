/*
 * Builds the parts of the lyrics view and moves them between two arrangements with a single blend
 * value. compose() sets the target and the sizes, advance() moves the blend, and reflow() and
 * fadeControls() apply it to the geometry and the opacity. reflow() belongs after compose(),
 * because it measures parts whose sizes compose() may have changed.
 */
#include "CinemaLyricsLayout.h"

#include "CinemaArtwork.h"
#include "CinemaReflowLayout.h"
#include "CinemaTransportControls.h"
#include "CompositedView.h"
#include "PlaybackBar.h"
#include "TrackMetaView.h"
#include "WidgetOpacity.h"

#include "lyricview/LyricsStack.h"

#include <QVBoxLayout>

namespace vt {

CinemaLyricsLayout::CinemaLyricsLayout(CinemaHost& host, LyricViewHost& lyricHost, Clock& clock, FrameClock* frameClock,
                                       Accessibility* accessibility, QWidget* parent)
    : QWidget(parent)
{
    CompositedView::declareHolder(*this);
    m_artwork = new CinemaArtwork(host, false, this);
    m_meta = new TrackMetaView(host, false, 17, 13, this);
    m_controls = new QWidget(this);
    // The bar and the transport share this holder, so they are placed and faded as one block.
    CompositedView::declareHolder(*m_controls);
    auto* block = new QVBoxLayout(m_controls);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(2);
    m_bar = new PlaybackBar(host, false, frameClock, accessibility, m_controls);
    m_transport = new ResponsiveHoverTransport(host, 316, frameClock, accessibility, m_controls);
    block->addWidget(m_bar);
    block->addWidget(m_transport, 0, Qt::AlignHCenter);
    m_lyrics = new LyricsStack(lyricHost, clock, this, frameClock, accessibility);
}

void CinemaLyricsLayout::compose(const CinemaMetrics& metrics, bool controlsVisible, double now, bool animate)
{
    const double target = metrics.immersive ? 1 : 0;
    // Compared with the target and not the current value, so composing again during a glide does
    // not restart it.
    if (target != m_expansion.target()) {
        if (animate) {
            m_expansion.glide(target, now);
        } else {
            m_expansion.jump(target);
        }
    }
    // Alignment and text sizes switch at once; only the frames and the controls' opacity follow
    // the glide.
    m_meta->setCentered(metrics.immersive);
    m_meta->setSizes(metrics.titleSize, metrics.artistSize);
    m_bar->setShowsTimes(metrics.side >= 260);
    m_transport->setVisible(controlsVisible);
    m_transport->setAvailableWidth(metrics.side);
    m_lyrics->setActiveAtTop(!metrics.immersive);
}

void CinemaLyricsLayout::reflow(QRectF bounds, bool controlsVisible)
{
    CinemaReflowLayout layout;
    layout.expansion = m_expansion.value();
    layout.controlsVisible = controlsVisible;
    // The order must match CinemaReflowGeometry::Block, which the layout uses as indices.
    layout.place(bounds, {m_artwork, m_meta, m_controls, m_lyrics});
}

bool CinemaLyricsLayout::advance(double now)
{
    return m_expansion.advance(now);
}

void CinemaLyricsLayout::fadeControls(bool shown)
{
    // Even when shown, the controls are fully transparent while collapsed, and at half opacity
    // when the blend is 0.5.
    applyOpacity(m_controls, shown ? m_expansion.value() : 0);
}

} // namespace vt

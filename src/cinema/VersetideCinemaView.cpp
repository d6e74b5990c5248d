#include "VersetideCinemaView.h"

#include "ArtworkOnlyView.h"
#include "BackgroundHost.h"
#include "CinemaArtwork.h"
#include "CinemaHost.h"
#include "CinemaReflowLayout.h"
#include "CinemaTransportControls.h"
#include "PlaybackBar.h"
#include "PlayerArtworkBackground.h"
#include "TrackMetaView.h"
#include "WidgetModeClickArea.h"

#include "core/MotionCurve.h"
#include "lyricview/LyricsStack.h"
#include "platform/Accessibility.h"
#include "platform/FrameClock.h"
#include "raster/GaussianBlur.h"
#include "raster/SoftImage.h"

#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace vt {

namespace {

double clamp(double x, double lo, double hi)
{
    return std::min(std::max(x, lo), hi);
}

// Progress 0 to 1 of an ease-in-out begun at `start`; 1 when none runs.
double eased(double now, double start, double duration)
{
    if (start < 0) {
        return 1;
    }
    return MotionCurve::easeInOut(clamp((now - start) / duration, 0, 1));
}

// The blurred band's blur at the soft content's reduced size: radius 18.
constexpr double bandDeviation = 18.0 / 2 / SoftImage::scaleDown;

} // namespace

// The bottom strip: the whole rectangle takes part in hovering and takes
// the clicks that miss the transport.
class VersetideCinemaView::HoverStrip final : public QWidget {
public:
    HoverStrip(VersetideCinemaView* view, QWidget* parent) : QWidget(parent), m_view(view)
    {
        setAttribute(Qt::WA_Hover);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        QWidget::enterEvent(event);
        m_view->setHoveringBottom(true);
    }
    void leaveEvent(QEvent* event) override
    {
        QWidget::leaveEvent(event);
        m_view->setHoveringBottom(false);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    VersetideCinemaView* m_view;
};

// The cover blurred over a black veil, shown in the lower part of the window
// behind the strip's transport. Rendered small once per cover and size.
class VersetideCinemaView::BlurredBand final : public QWidget {
public:
    explicit BlurredBand(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    void setArtwork(const std::optional<QImage>& artwork)
    {
        const qint64 key = artwork ? artwork->cacheKey() : 0;
        if (key != m_artworkKey) {
            m_artworkKey = key;
            m_artwork = artwork.value_or(QImage());
            m_rendered = QImage();
            update();
        }
    }
    void setOpacity(double opacity)
    {
        if (opacity != m_opacity) {
            m_opacity = opacity;
            update();
        }
    }
    double opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent*) override
    {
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

private:
    void render()
    {
        m_renderedFor = size();
        const QSize small = SoftImage::renderedSize(size());
        m_rendered = QImage(small, QImage::Format_ARGB32_Premultiplied);
        m_rendered.fill(QColor(0, 0, 0, qRound(0.32 * 255)));
        QPainter painter(&m_rendered);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The cover fills the band, cut to its aspect.
        const QSizeF cover = QSizeF(m_artwork.size()).scaled(QSizeF(small), Qt::KeepAspectRatioByExpanding);
        const QRectF target(QPointF((small.width() - cover.width()) / 2, (small.height() - cover.height()) / 2), cover);
        painter.drawImage(target, m_artwork);
        painter.end();
        GaussianBlur(bandDeviation).apply(m_rendered);
        QPainter mask(&m_rendered);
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
    }

    QImage m_artwork;
    qint64 m_artworkKey = 0;
    QImage m_rendered;
    QSize m_renderedFor;
    double m_opacity = 0;
};

VersetideCinemaView::VersetideCinemaView(Hosts hosts, QWidget* parent, FrameClock* clock, Accessibility* accessibility)
    : QWidget(parent),
      m_host(hosts.cinema),
      m_lyricHost(hosts.lyrics),
      m_frameClock(clock ? clock : &FrameClock::application()),
      m_accessibility(accessibility ? accessibility : &Accessibility::application()),
      m_pointer([] { return QCursor::pos(); })
{
    m_background = new PlayerArtworkBackground(hosts.background, this, m_frameClock, m_accessibility);
    m_background->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_clickArea = new WidgetModeClickArea([this] { m_host.cycleWidgetMode(); }, this);

    m_main = new QWidget(m_clickArea);
    m_lyricsLayout = new QWidget(m_main);
    m_artwork = new CinemaArtwork(m_host, false, m_lyricsLayout);
    m_meta = new TrackMetaView(m_host, false, 17, 13, m_lyricsLayout);
    m_controls = new QWidget(m_lyricsLayout);
    auto* block = new QVBoxLayout(m_controls);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(2);
    m_bar = new PlaybackBar(m_host, false, m_frameClock, m_accessibility, m_controls);
    m_blockTransport = new ResponsiveHoverTransport(m_host, 316, m_frameClock, m_accessibility, m_controls);
    block->addWidget(m_bar);
    block->addWidget(m_blockTransport, 0, Qt::AlignHCenter);
    m_lyrics = new LyricsStack(m_lyricHost, hosts.clock, m_lyricsLayout, m_frameClock, m_accessibility);
    m_artworkOnly = new ArtworkOnlyView(m_host, m_frameClock, m_accessibility, m_main);

    m_fullArtwork = new CinemaArtwork(m_host, true, m_clickArea);
    m_band = new BlurredBand(m_fullArtwork);
    m_strip = new HoverStrip(this, m_clickArea);
    m_stripTransport = new ResponsiveHoverTransport(m_host, 300, m_frameClock, m_accessibility, m_strip);

    m_animation = m_frameClock->subscribe([this](double now) { tick(now); });
    connect(&m_host, &CinemaHost::changed, this, &VersetideCinemaView::evaluate);
    evaluate();
}

VersetideCinemaView::~VersetideCinemaView() = default;

QWidget* VersetideCinemaView::band() const
{
    return m_band;
}

QWidget* VersetideCinemaView::strip() const
{
    return m_strip;
}

double VersetideCinemaView::bandOpacity() const
{
    return m_band->opacity();
}

bool VersetideCinemaView::reduceMotion() const
{
    return m_accessibility && m_accessibility->reduceMotion();
}

VersetideCinemaView::Metrics VersetideCinemaView::metrics(QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    Metrics m;
    m.fullArtwork = m_host.usesFullArtwork(size);
    m.lyricsLayout =
        m_host.showLyrics() && (m_host.presentation() == PlaybackPresentation::loadingLyrics() || m_host.hasLyricLines());
    m.immersive = h > 0 && w / h >= 1.25 && w >= 640 && m_host.effectiveLayoutMode() == PlayerLayoutMode::full;
    if (m.immersive) {
        m.side = std::min({0.34 * w, h * (m_host.mediaControlsVisible() ? 0.65 : 0.72), 760.0});
        m.titleSize = clamp(0.065 * m.side, 24, 34);
        m.artistSize = clamp(0.044 * m.side, 17, 23);
    } else {
        m.side = clamp(std::min(0.1 * w, 0.15 * h), 52, 140);
        m.titleSize = clamp(0.28 * m.side, 15, 36);
        m.artistSize = clamp(0.19 * m.side, 13, 24);
    }
    m.stripHeight = clamp(0.09 * w, 88, 140);
    m.stripInset = clamp(0.1 * w, 28, 54);
    m.hasStrip = m_host.mediaControlsVisible()
        && (m.fullArtwork || (m_host.showLyrics() && m_host.hasLyricLines() && !m.immersive));
    m.hasBand = m.fullArtwork && m_host.mediaControlsVisible();
    return m;
}

VersetideCinemaView::Composition VersetideCinemaView::composition() const
{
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
    if (hovering == m_hovering) {
        return;
    }
    m_hovering = hovering;
    m_hoverFrom = m_hoverShown;
    if (reduceMotion()) {
        m_hoverShown = hovering ? 1 : 0;
        m_hoverStart = -1;
    } else {
        m_hoverStart = m_frameClock->now();
    }
    m_stripTransport->setAttribute(Qt::WA_TransparentForMouseEvents, !hovering);
    updateAnimating();
    tick(m_frameClock->now());
}

void VersetideCinemaView::evaluate()
{
    const Metrics previous = m_metrics;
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

    const double target = m.immersive ? 1 : 0;
    if (!m_evaluated || target != m_expansionTarget) {
        m_expansionFrom = m_expansion;
        m_expansionTarget = target;
        if (animate) {
            m_expansionStart = now;
        } else {
            m_expansion = target;
            m_expansionStart = -1;
        }
    }
    if (m_evaluated && m_host.showLyrics() != m_lastShowLyrics && animate) {
        m_contentShown = 0;
        m_contentStart = now;
    }
    m_lastShowLyrics = m_host.showLyrics();

    m_meta->setCentered(m.immersive);
    m_meta->setSizes(m.titleSize, m.artistSize);
    m_bar->setShowsTimes(m.side >= 260);
    m_blockTransport->setVisible(m_host.mediaControlsVisible());
    m_blockTransport->setAvailableWidth(m.side);
    m_lyrics->setActiveAtTop(!m.immersive);

    // A strip that (re)appears asks where the pointer is, so a hover left
    // from before never shows the transport while the pointer is elsewhere.
    if (m.hasStrip && (!m_stripPresent || !m_evaluated)) {
        m_strip->setVisible(true);
        const QRect strip(mapToGlobal(QPoint(0, height() - int(m.stripHeight))), QSize(width(), int(m.stripHeight)));
        m_hovering = strip.contains(m_pointer());
        m_hoverShown = m_hovering ? 1 : 0;
        m_hoverStart = -1;
        m_stripTransport->setAttribute(Qt::WA_TransparentForMouseEvents, !m_hovering);
    }
    m_stripPresent = m.hasStrip;
    m_strip->setVisible(m.hasStrip);
    Q_UNUSED(previous);

    m_evaluated = true;
    place();
    updateAnimating();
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

    CinemaReflowLayout layout;
    layout.expansion = m_expansion;
    layout.controlsVisible = m_host.mediaControlsVisible();
    layout.place(QRectF(all), {m_artwork, m_meta, m_controls, m_lyrics});

    const Metrics& m = m_metrics;
    const int stripHeight = int(m.stripHeight);
    m_strip->setGeometry(0, height() - stripHeight, width(), stripHeight);
    const double inset = m.fullArtwork ? 12 : m.stripInset;
    const double bottom = m.fullArtwork ? 12 : 18;
    const double transportWidth = std::max(width() - 2 * inset, 1.0);
    m_stripTransport->setAvailableWidth(transportWidth);
    const int transportHeight = m_stripTransport->sizeHint().height();
    m_stripTransport->setGeometry(int(inset), int(stripHeight - bottom - transportHeight), int(transportWidth),
                                  transportHeight);
}

void VersetideCinemaView::applyOpacity(QWidget* widget, double opacity)
{
    if (opacity <= 0) {
        widget->setGraphicsEffect(nullptr);
        widget->hide();
        return;
    }
    widget->show();
    if (opacity >= 1) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

void VersetideCinemaView::tick(double now)
{
    if (m_expansionStart >= 0) {
        const double t = eased(now, m_expansionStart, reflowDuration);
        m_expansion = m_expansionFrom + (m_expansionTarget - m_expansionFrom) * t;
        if (now - m_expansionStart >= reflowDuration) {
            m_expansion = m_expansionTarget;
            m_expansionStart = -1;
        }
        place();
    }
    if (m_hoverStart >= 0) {
        const double target = m_hovering ? 1 : 0;
        m_hoverShown = m_hoverFrom + (target - m_hoverFrom) * eased(now, m_hoverStart, hoverDuration);
        if (now - m_hoverStart >= hoverDuration) {
            m_hoverShown = target;
            m_hoverStart = -1;
        }
    }
    if (m_contentStart >= 0) {
        m_contentShown = eased(now, m_contentStart, modeDuration);
        if (now - m_contentStart >= modeDuration) {
            m_contentShown = 1;
            m_contentStart = -1;
        }
    }
    applyOpacity(m_controls, m_metrics.lyricsLayout ? m_expansion : 0);
    applyOpacity(m_stripTransport, m_hoverShown);
    m_band->setOpacity(m_metrics.hasBand ? m_hoverShown : 0);
    if (!m_metrics.fullArtwork) {
        applyOpacity(m_main, m_contentShown);
    }
    updateAnimating();
}

void VersetideCinemaView::updateAnimating()
{
    m_animation->setActive(m_expansionStart >= 0 || m_hoverStart >= 0 || m_contentStart >= 0);
}

void VersetideCinemaView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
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

/*
 * Chooses what lies behind the player's content and paints it, in one of four looks. Every change
 * from the host or the accessibility settings runs evaluate(), which picks the look, stores its
 * colours and veil, and creates, updates or drops the animated layers. paintEvent() then works
 * from that stored state and the frames the layers supply. While the dynamic look lasts, the
 * layers ask for repaints themselves through their changed signals, and they are stopped before
 * they are destroyed.
 */
#include "PlayerArtworkBackground.h"

#include "BackgroundHost.h"
#include "WidgetGlassBackground.h"

#include "artwork/AmbientGradientLayer.h"
#include "artwork/BackgroundArtworkPalette.h"
#include "artwork/SolidArtworkColor.h"
#include "artwork/WarpBackgroundDriver.h"
#include "artwork/WarpBackgroundLayer.h"
#include "artwork/WarpPage.h"
#include "core/AppBrand.h"
#include "platform/Accessibility.h"
#include "platform/FrameClock.h"
#include "raster/RasterTarget.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace vt {

namespace {

// The three results are matched to the palette by position, so their order has to stay primary,
// secondary, accent.
ArtworkPalette saturated(const ArtworkPalette& palette, double amount)
{
    return {BackgroundArtworkPalette::saturate(palette.primary, amount),
            BackgroundArtworkPalette::saturate(palette.secondary, amount),
            BackgroundArtworkPalette::saturate(palette.accent, amount)};
}

} // namespace

PlayerArtworkBackground::PlayerArtworkBackground(BackgroundHost& host, QWidget* parent, FrameClock* clock,
                                                 Accessibility* accessibility)
    : QWidget(parent), m_host(host), m_clock(clock ? clock : &FrameClock::application()),
      m_accessibility(accessibility ? accessibility : &Accessibility::application())
{
    // A background: presses go to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt then fills nothing in before a paint, which leaves every pixel to paintEvent().
    setAttribute(Qt::WA_NoSystemBackground);
    connect(&host, &BackgroundHost::changed, this, &PlayerArtworkBackground::evaluate);
    connect(m_accessibility, &Accessibility::changed, this, &PlayerArtworkBackground::evaluate);
    // The signals only report later changes, so the first look has to be worked out here.
    evaluate();
}

PlayerArtworkBackground::~PlayerArtworkBackground()
{
    // Stops the layers while this widget and its members are still whole, before member
    // destruction begins.
    leaveDynamic();
}

double PlayerArtworkBackground::ambientSaturation(double saturation)
{
    // The warp page's own mapping.
    return WarpBackgroundDriver::pageSaturation(saturation);
}

double PlayerArtworkBackground::dimOpacity(double dim)
{
    // The finite check has to come first, because std::clamp hands NaN back unchanged. A dim of
    // 1.4 gives 1 and -0.2 gives 0, but infinity gives 0.15 rather than 1.
    return std::isfinite(dim) ? std::clamp(dim, 0.0, 1.0) : 0.15;
}

// The order of the tests sets the priority: the standard style stays solid even without a song,
// and a missing song overrides the dynamic and glass styles. Each branch writes just the members
// its look needs; the others keep their old values and so compare equal below.
void PlayerArtworkBackground::evaluate()
{
    // The model announces its changes twice a second while a song plays;
    // the whole window repaints over this background, so only a change of
    // what it shows repaints it (the moving layers repaint on their own).
    const auto before = std::tuple(m_look, m_fill, m_dynamicGlass, m_tint, m_veil);
    const WidgetBackground style = m_host.preferences().widgetBackground;
    Look look;
    if (style == WidgetBackground::standard) {
        look = Look::solid;
        m_fill = SolidArtworkColor::dimmed(m_host.solidArtworkColor(), m_host.preferences().dynamicBackgroundDim);
    } else if (!m_host.hasSong()) {
        look = Look::brand;
        m_fill = AppBrand::electricBlue();
    } else if (style == WidgetBackground::dynamic) {
        look = Look::dynamic;
    } else {
        look = Look::glass;
        m_dynamicGlass = style == WidgetBackground::dynamicGlass;
        m_tint = m_host.preferences().dynamicGlassTone == DynamicGlassTone::colored ? m_host.palette().primary
                                                                                    : AppBrand::onyxBlack();
    }
    if (look != Look::dynamic) {
        leaveDynamic();
    }
    m_look = look;
    // Only the glass lets the window show through.
    setAttribute(Qt::WA_OpaquePaintEvent, look != Look::glass);
    // This runs on every evaluation that stays dynamic, not just on the first, so new artwork or
    // settings reach layers that already exist.
    if (look == Look::dynamic) {
        enterDynamic();
    }
    // Compared after enterDynamic() because that call sets m_veil: a dim going from 0.2 to 0.4
    // repaints through this test. The first evaluation always asks for a paint, even if its result
    // equals the members' initial values.
    if (!m_evaluated || before != std::tuple(m_look, m_fill, m_dynamicGlass, m_tint, m_veil)) {
        m_evaluated = true;
        update();
    }
}

// Makes whichever layers are missing and configures those in use, so repeated calls keep the
// existing layers. Afterwards the still layer exists together with exactly one foreground: the
// warp with artwork, the ambient layer without.
void PlayerArtworkBackground::enterDynamic()
{
    const bool reduceMotion = m_accessibility && m_accessibility->reduceMotion();
    const std::optional<QImage>& artwork = m_host.artwork();
    const ArtworkPalette palette = saturated(m_host.palette(), m_host.preferences().dynamicBackgroundSaturation);
    // A hidden widget counts as not playing, so the foreground is not told to move while nobody
    // can see it.
    const bool playing = m_host.isPlaying() && m_host.widgetVisible();
    m_veil = dimOpacity(m_host.preferences().dynamicBackgroundDim);

    if (!m_still) {
        m_still = std::make_unique<AmbientGradientLayer>(this, *m_clock);
        connect(m_still.get(), &AmbientGradientLayer::changed, this, qOverload<>(&QWidget::update));
    }
    // The still layer gets false where the ambient foreground below gets the playing flag.
    m_still->configure(artwork, ambientSaturation(m_host.preferences().dynamicBackgroundSaturation), palette, 1, false,
                       reduceMotion);

    // The foreground that no longer applies is stopped and released before the other is made, so
    // the two never exist together.
    if (artwork) {
        if (m_ambient) {
            m_ambient->stop();
            m_ambient.reset();
        }
        if (!m_warp) {
            // The factory is asked only when a warp is created; a factory set while one exists
            // waits for the next creation.
            m_warp = std::make_unique<WarpBackgroundLayer>(this, *m_clock, m_pageFactory ? m_pageFactory() : nullptr);
            connect(m_warp.get(), &WarpBackgroundLayer::changed, this, qOverload<>(&QWidget::update));
        }
        // The warp takes a single motion flag, so reduced motion is folded into it here, whereas
        // the gradient layers receive it separately.
        m_warp->update(artwork, m_host.preferences().dynamicBackgroundSaturation, playing && !reduceMotion,
                       m_host.preferences().backgroundFrameRate);
    } else {
        if (m_warp) {
            m_warp->stop();
            m_warp.reset();
        }
        if (!m_ambient) {
            m_ambient = std::make_unique<AmbientGradientLayer>(this, *m_clock);
            connect(m_ambient.get(), &AmbientGradientLayer::changed, this, qOverload<>(&QWidget::update));
        }
        m_ambient->configure(std::nullopt, 1, palette, 1, playing, reduceMotion);
    }
}

// Stops every layer before releasing any. With no layers it does nothing, so evaluate() can call
// it for every other look and the destructor can call it again.
void PlayerArtworkBackground::leaveDynamic()
{
    for (auto* layer : {m_still.get(), m_ambient.get()}) {
        if (layer) {
            layer->stop();
        }
    }
    if (m_warp) {
        m_warp->stop();
    }
    m_warp.reset();
    m_ambient.reset();
    m_still.reset();
}

void PlayerArtworkBackground::paintEvent(QPaintEvent* event)
{
    // Every frame of the moving background covers the window: written
    // straight into the backing store, without a painter's set-up.
    QPoint offset;
    if (m_look == Look::dynamic) {
        // When no raster target can be had, control falls through to the painter below, which
        // draws the same frame with the same veil.
        if (const auto target = RasterTarget::onto(redirected(&offset), offset, event->region(), size())) {
            paintDynamic([&](const QImage& frame) { m_scaler.drawScaledUp(*target, size(), frame, m_veil); });
            return;
        }
    }
    QPainter painter(this);
    switch (m_look) {
    case Look::solid:
    case Look::brand:
        painter.fillRect(rect(), m_fill);
        break;
    case Look::glass:
        WidgetGlassBackground::paint(painter, size(), m_dynamicGlass, m_tint,
                                     m_accessibility && m_accessibility->reduceTransparency());
        break;
    case Look::dynamic:
        paintDynamic([&](const QImage& frame) { m_scaler.drawScaledUp(painter, size(), frame, m_veil); });
        break;
    }
}

// Tries the sources in order and calls draw for the first that has a frame. With a cover m_ambient
// is null, so the still layer fills in until the warp delivers; without one m_warp is null and the
// ambient frame is drawn at once.
void PlayerArtworkBackground::paintDynamic(const std::function<void(const QImage&)>& draw)
{
    // The foreground covers everything once it has drawn; until then the
    // still layer shows. The veil darkens while scaling up.
    bool drawn = m_warp && m_warp->withFrame(draw);
    if (!drawn && m_ambient) {
        draw(m_ambient->frame(size()));
        drawn = true;
    }
    if (!drawn && m_still) {
        draw(m_still->frame(size()));
    }
}

} // namespace vt

/*
 * Connects a widget to the frame clock, its host, the accessibility settings and its window's
 * visibility, and passes each on to a virtual method. Subclasses switch the frames on and off with
 * setTicking().
 */
#include "LyricSurface.h"

#include "LyricAccessibility.h"
#include "LyricViewHost.h"

#include "platform/Accessibility.h"
#include "platform/FrameClock.h"
#include "platform/WindowVisibility.h"

namespace vt {

LyricSurface::LyricSurface(LyricViewHost& host, QWidget* parent, FrameClock* frameClock, Accessibility* accessibility)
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
    // The subscription is owned by the widget, so the callback's `this` is not called on after the
    // member is destroyed.
    m_frames = m_frameClock.subscribe([this](double frameTime) { frame(frameTime); });
    connect(&m_host, &LyricViewHost::changed, this, [this] { hostChanged(); });
    connect(&m_accessibility, &Accessibility::changed, this, [this] { accessibilityChanged(); });
    connect(m_visibility, &WindowVisibility::visibleChanged, this, [this](bool visible) { visibilityChanged(visible); });
}

// Defined here because the header only forward-declares the subscription type that the unique_ptr
// deletes.
LyricSurface::~LyricSurface() = default;

bool LyricSurface::isTicking() const
{
    return m_frames->isActive();
}

void LyricSurface::frame(double)
{
    // Only schedules a repaint; the painting happens later in the paint event.
    update();
}

bool LyricSurface::isWindowVisible() const
{
    return m_visibility->isVisible();
}

void LyricSurface::setTicking(bool ticking)
{
    m_frames->setActive(ticking);
}

} // namespace vt

/*
 * Maps a range of doubles onto the whole steps of a QAbstractSlider and draws the track and knob
 * itself. Mouse, keyboard, wheel and assistive technology all end in setValue(), whose
 * valueChanged is passed on as userChanged with the double. Values set by the program come through
 * showValue(), which blocks signals so they are not mistaken for the user's. Pointer handling and
 * painting share one track rectangle, which keeps the knob under the pointer.
 */
#include "SettingsSlider.h"

#include "SettingsLook.h"
#include "SettingsWheel.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace vt {

using namespace SettingsAppearance;

namespace {

constexpr double knobSize = 18;

// The slider's double for assistive technology; a value set there is the
// user's move.
class SliderInterface final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderInterface(SettingsSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    // The cast holds because the factory below makes this interface only for a SettingsSlider.
    SettingsSlider* slider() const { return static_cast<SettingsSlider*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface) {
            // The cast to the second base matters: with multiple inheritance its address differs
            // from the object's, and the caller gets only a void pointer.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) {
            return slider()->accessibleValueText();
        }
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return slider()->currentValue(); }
    void setCurrentValue(const QVariant& value) override
    {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // Anything that is not a number is ignored, as is a request to a disabled slider.
        if (ok && slider()->isEnabled()) {
            slider()->setValue(slider()->stepFor(number));
        }
    }
    QVariant maximumValue() const override { return slider()->maximumValue(); }
    QVariant minimumValue() const override { return slider()->minimumValue(); }
    QVariant minimumStepSize() const override
    {
        // The double one step is worth: a range of 0.5 to 2.0 in 15 steps gives 0.1.
        return (slider()->maximumValue() - slider()->minimumValue()) / (slider()->maximum() - slider()->minimum());
    }
};

QAccessibleInterface* sliderInterface(const QString& key, QObject* object)
{
    if (key == QLatin1StringView("vt::SettingsSlider")) {
        return new SliderInterface(static_cast<SettingsSlider*>(object));
    }
    // Null tells Qt that this factory does not serve the class, so it looks further.
    return nullptr;
}

} // namespace

SettingsSlider::SettingsSlider(double minimum, double maximum, int steps, QWidget* parent)
    : QAbstractSlider(parent), m_minimum(minimum), m_maximum(maximum)
{
    // A static initialiser runs once, so the factory is installed with the first slider and not
    // again for later ones.
    static const bool accessible = [] {
        QAccessible::installFactory(sliderInterface);
        return true;
    }();
    Q_UNUSED(accessible);
    setOrientation(Qt::Horizontal);
    // At least one step, because the conversions divide by maximum() - minimum().
    setRange(0, std::max(1, steps));
    // With 250 steps an arrow key moves 2 and a page key 25; with 5 steps both move 1.
    setSingleStep(std::max(1, steps / 100));
    setPageStep(std::max(1, steps / 10));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(28);
    SettingsWheel::leaveToPageUnlessFocused(this);
    // Keyboard steps and wheel turns are the user's too.
    connect(this, &QAbstractSlider::valueChanged, this, [this] { emit userChanged(currentValue()); });
}

double SettingsSlider::currentValue() const
{
    // For 0.5 to 2.0 in 15 steps, step 5 is a third of the way and gives 1.0.
    const double fraction = double(value() - minimum()) / double(maximum() - minimum());
    return m_minimum + fraction * (m_maximum - m_minimum);
}

int SettingsSlider::stepFor(double value) const
{
    // NaN and infinities go to the lowest step, as they cannot be rounded to one.
    const double fraction = std::isfinite(value) ? (value - m_minimum) / (m_maximum - m_minimum) : 0;
    // In the same range 1.04 lies at 5.4 steps and rounds to 5, while 3.0 is clamped to step 15.
    return int(std::lround(std::clamp(fraction, 0.0, 1.0) * (maximum() - minimum()))) + minimum();
}

void SettingsSlider::showValue(double value)
{
    // Silences valueChanged, and so userChanged, until the function returns. The value is still
    // rounded to a step: after showing 1.04, currentValue() gives 1.0.
    const QSignalBlocker blocker(this);
    setValue(stepFor(value));
    update();
}

QRectF SettingsSlider::trackRect() const
{
    // Inset by half a knob at each end so the whole knob fits: a width of 200 gives a track from 9
    // to 191.
    return QRectF(knobSize / 2, height() / 2.0 - 2, width() - knobSize, 4);
}

int SettingsSlider::stepAt(double x) const
{
    const QRectF track = trackRect();
    // A widget no wider than the knob has no track to divide by and yields the first step. At
    // width 200, x = 100 is halfway, 7.5 of 15 steps, which rounds to 8.
    const double fraction = track.width() > 0 ? std::clamp((x - track.left()) / track.width(), 0.0, 1.0) : 0;
    return minimum() + int(std::lround(fraction * (maximum() - minimum())));
}

void SettingsSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Set first, so that moves count as a drag and the knob is drawn pressed. The knob then jumps
    // to the pointer wherever the press landed.
    setSliderDown(true);
    setValue(stepAt(event->position().x()));
    event->accept();
}

void SettingsSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (isSliderDown()) {
        setValue(stepAt(event->position().x()));
    }
}

void SettingsSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (isSliderDown()) {
        // The release position counts too, in case no move event reported it.
        setValue(stepAt(event->position().x()));
        setSliderDown(false);
    }
}

void SettingsSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SettingsLook& look = SettingsLook::of(this);
    const QRectF track = trackRect();
    const double fraction = double(value() - minimum()) / double(maximum() - minimum());
    const double knobX = track.left() + fraction * track.width();
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.dark() ? QColor(255, 255, 255, 50) : QColor(0, 0, 0, 40));
    painter.drawRoundedRect(track, 2, 2);
    painter.setBrush(accent());
    // The accent fill ends at the knob's centre, where the knob hides its rounded end.
    painter.drawRoundedRect(QRectF(track.left(), track.top(), knobX - track.left(), track.height()), 2, 2);
    const QRectF knob(knobX - knobSize / 2, height() / 2.0 - knobSize / 2, knobSize, knobSize);
    painter.setBrush(QColor(0, 0, 0, 45));
    painter.drawEllipse(knob.translated(0, 0.8));
    painter.setBrush(isSliderDown() ? QColor(236, 236, 236) : QColor(Qt::white));
    painter.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    painter.drawEllipse(knob);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withOpacity(accent(), 0.5), 2));
        painter.drawEllipse(knob.adjusted(-1.5, -1.5, 1.5, 1.5));
    }
}

} // namespace vt

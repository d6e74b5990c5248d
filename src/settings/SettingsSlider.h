#pragma once

#include <QAbstractSlider>
#include <QString>

#include <functional>

namespace vt {

// A horizontal slider in the accent colour over a range of doubles, moving in
// integer steps underneath: `steps` of them between the ends (a stepped slider
// uses the step count its step size gives, a continuous one a fine count).
// showValue() places the knob without reporting anything and without
// rounding what the model holds; userChanged() reports the user's moves.
// Assistive technology reads and sets the double as the slider's value.
class SettingsSlider : public QAbstractSlider {
    Q_OBJECT
public:
    static constexpr int continuousSteps = 1000;
    using ValueText = std::function<QString(double)>;

    SettingsSlider(double minimum, double maximum, int steps, QWidget* parent = nullptr);

    double minimumValue() const { return m_minimum; }
    double maximumValue() const { return m_maximum; }
    // The double of the knob's current step.
    double currentValue() const;
    void showValue(double value);
    // The step nearest to `value`, within the range.
    int stepFor(double value) const;

    // How assistive technology speaks the value ("15 percent"); none by default.
    void setAccessibleValueText(ValueText text) { m_valueText = std::move(text); }
    QString accessibleValueText() const { return m_valueText ? m_valueText(currentValue()) : QString(); }

    QSize sizeHint() const override { return {160, 28}; }
    QSize minimumSizeHint() const override { return {60, 28}; }

signals:
    void userChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF trackRect() const;
    int stepAt(double x) const;

    double m_minimum;
    double m_maximum;
    ValueText m_valueText;
};

} // namespace vt

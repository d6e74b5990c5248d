#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QPainter;

namespace vt {

class Accessibility;

// The glass background: clear, so the window's own translucent surface shows,
// with a vertical gradient of the tint over it when `dynamic` is set; a solid
// onyx fill under Reduce Transparency (which also holds without a compositing
// manager). It takes no mouse events.
class WidgetGlassBackground : public QWidget {
    Q_OBJECT
public:
    explicit WidgetGlassBackground(QWidget* parent = nullptr, Accessibility* accessibility = nullptr);

    bool dynamic() const { return m_dynamic; }
    void setDynamic(bool dynamic);
    const QColor& tint() const { return m_tint; }
    void setTint(const QColor& tint);

    // Draws the glass over `size` from the painter's origin.
    static void paint(QPainter& painter, const QSize& size, bool dynamic, const QColor& tint, bool reduceTransparency);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<Accessibility> m_accessibility;
    bool m_dynamic = false;
    QColor m_tint;
};

} // namespace vt

#pragma once

#include <QPointF>

#include <optional>

class QWidget;

namespace vt {

class WindowMover;

// Tells a click from a window drag: a left press whose pointer travels far
// enough drags the window through the mover; one released before that is a
// click. Each caller keeps its own threshold and whether reaching it exactly
// already drags.
class WindowDragGesture {
public:
    enum class Reach {
        // Drags once the pointer has moved more than the threshold.
        beyond,
        // Drags once it has moved the threshold or more.
        atLeast,
    };

    WindowDragGesture(WindowMover& mover, qreal threshold, Reach reach)
        : m_mover(mover), m_threshold(threshold), m_reach(reach)
    {
    }

    // Points `at` are in the window's coordinates, which hold still until
    // the window is dragged; the mover takes the global ones.
    void press(QPointF at);
    // The pointer moved, with the left button `held` or not.
    void move(QWidget* window, QPointF at, QPointF global, bool held);
    // The left button came up; true for a click.
    bool release(QWidget* window, QPointF at);

    bool pressed() const { return m_down.has_value(); }
    bool dragging() const { return m_dragged; }

private:
    bool reached(QPointF at) const;

    WindowMover& m_mover;
    qreal m_threshold;
    Reach m_reach;
    // Where the press began.
    std::optional<QPointF> m_down;
    bool m_dragged = false;
};

} // namespace vt

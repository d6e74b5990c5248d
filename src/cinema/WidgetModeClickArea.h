#pragma once

#include "platform/WindowDragGesture.h"

#include <QWidget>

#include <functional>

namespace vt {

class WindowMover;

// Tells a click from a window drag: a press that moves more than 4 points
// drags the window through the WindowMover; one released before that runs
// the action. Presses its children ignore reach it, so it can sit behind the
// player's content.
class WidgetModeClickArea : public QWidget {
    Q_OBJECT
public:
    static constexpr double dragThreshold = 4;

    explicit WidgetModeClickArea(std::function<void()> action = {}, QWidget* parent = nullptr,
                                 WindowMover* mover = nullptr);

    void setAction(std::function<void()> action) { m_action = std::move(action); }
    bool dragging() const { return m_gesture.dragging(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_action;
    WindowDragGesture m_gesture;
};

} // namespace vt

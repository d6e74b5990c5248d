#pragma once

#include "WindowMover.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace vt {

// Hands the drag to the window manager (QWindow::startSystemMove()); where
// it declines, moves the window by the pointer's movement itself.
class SystemWindowMover final : public WindowMover {
public:
    void beginDrag(QWidget* window, QPointF globalPress) override;
    void dragTo(QWidget* window, QPointF globalPos) override;
    void endDrag(QWidget* window) override;

private:
    QPointer<QWidget> m_window;
    QPointF m_press;
    QPoint m_origin;
};

} // namespace vt

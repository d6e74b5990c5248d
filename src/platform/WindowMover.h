#pragma once

#include <QPointF>

class QWidget;

namespace vt {

// Moves a window with the pointer once a press has turned into a drag.
class WindowMover {
public:
    virtual ~WindowMover() = default;

    virtual void beginDrag(QWidget* window, QPointF globalPress) = 0;
    // Follows the pointer where the window system could not take the drag over.
    virtual void dragTo(QWidget* window, QPointF globalPos) = 0;
    virtual void endDrag(QWidget* window) = 0;

    // A SystemWindowMover, unless a test installed another.
    static WindowMover& application();
    // Installs a mover for the whole process; null restores the system's.
    static void setApplication(WindowMover* mover);
};

} // namespace vt

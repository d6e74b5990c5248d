/*
 * Turns drag requests into a list of calls that a test can read back in order; the window pointers
 * are stored for comparison and not owned.
 */
#pragma once

#include "platform/WindowMover.h"

#include <QPointF>

#include <vector>

namespace vt::test {

// Keeps every request in order instead of moving anything.
class RecordingWindowMover final : public WindowMover {
public:
    enum class Kind { begin, dragTo, end };
    struct Call {
        Kind kind;
        QWidget* window;
        // The global press or drag position; check kind first, since an end holds (0, 0) here.
        QPointF point;
    };

    void beginDrag(QWidget* window, QPointF globalPress) override;
    void dragTo(QWidget* window, QPointF globalPos) override;
    void endDrag(QWidget* window) override;

    int count(Kind kind) const;

    std::vector<Call> calls;
};

} // namespace vt::test

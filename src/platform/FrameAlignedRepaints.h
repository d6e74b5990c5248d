#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace vt {

class FrameClock;

// Holds a window to one paint and flush per frame while the frame clock
// ticks: a repaint asked for between two ticks (a model change, a timer)
// waits for the next tick and is painted with that frame's own changes
// instead of costing a paint and a flush of its own. While the clock is
// idle every repaint goes out at once.
class FrameAlignedRepaints final : public QObject {
    Q_OBJECT
public:
    FrameAlignedRepaints(QWidget* window, FrameClock& clock);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void release();

    QPointer<QWidget> m_window;
    QPointer<FrameClock> m_clock;
    // Ticks delivered (from 1), and the count when the window last painted.
    quint64 m_frames = 1;
    quint64 m_paintedAt = 0;
    bool m_holding = false;
};

} // namespace vt

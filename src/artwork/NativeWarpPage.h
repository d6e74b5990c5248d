#pragma once

#include "WarpFrameBudget.h"
#include "WarpPage.h"
#include "WarpRenderer.h"

#include <QImage>
#include <QSize>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vt {

class Clock;
class FrameClock;

// The shipped warp page: it carries out what the page functions do with our
// own renderer on a worker thread of its own, one call after another in call
// order. setState sets the saturation and whether the renderer's clock runs
// (its time stands still while paused); covers are prepared in call order
// and cross-fade over a second of that clock; every frame is rendered at a
// quarter of the canvas into one of two reused images while the main thread
// may draw the other. A frame asked for while the worker is idle is
// rendered at once on the asking thread when it fits the frame budget
// (WarpFrameBudget, fed by `timing`): the same frame, without the hand-off;
// its completion and frameReady then come before run() returns.
class NativeWarpPage final : public WarpPage {
    Q_OBJECT
public:
    static constexpr double transitionDuration = 1.0;
    static constexpr double initialSaturation = 1.5;

    // `timing` measures the renders; null is the system clock.
    explicit NativeWarpPage(FrameClock& clock, QObject* parent = nullptr, Clock* timing = nullptr);
    ~NativeWarpPage() override;

    void run(const WarpPageCall& call, std::function<void()> completion = {}) override;
    void resize(const QSize& size) override;

    // Whether a frame has been rendered since the page was made or disposed.
    bool hasFrame() const;
    // Hands the latest frame (at the rendered size) to `use` while the
    // worker cannot swap it; false when there is none.
    template <class Use>
    bool withFrame(Use&& use) const
    {
        std::lock_guard lock(m_mutex);
        if (!m_hasFrame) {
            return false;
        }
        use(m_front);
        return true;
    }
    // A copy of the latest frame and the renderer time it shows (tests).
    QImage frame() const;
    double frameTime() const;

signals:
    // A new frame is ready to draw.
    void frameReady();

private:
    struct Job {
        WarpPageCall::Function function;
        double saturation = 0;
        bool running = false;
        QImage cover;
        QSize size;
        double now = 0;
        bool tracked = false;
        bool resize = false;
    };

    void post(Job job);
    // Renders the frame of `now` on this thread when the worker is idle and
    // the frame fits the budget; false when it must go to the worker.
    bool renderInline(double now);
    void work();
    // Whether a frame was drawn.
    bool perform(const Job& job);
    // The page's renderBackgroundFrame: resize first, then a frame when
    // running or just resized. Both answer whether a frame was drawn.
    bool renderBackgroundFrame(double now);
    bool renderFrame(std::optional<double> now);
    void finished(bool tracked, bool rendered);

    FrameClock& m_clock;
    Clock& m_timing;
    std::deque<std::function<void()>> m_completions;

    // Shared with the worker.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    // The worker is carrying a job out.
    bool m_busy = false;
    bool m_quit = false;
    WarpFrameBudget m_budget;
    QImage m_front;
    bool m_hasFrame = false;
    double m_frontTime = 0;

    // The worker's own, and the asking thread's while the worker is idle
    // with no job waiting (only that thread posts jobs).
    WarpRenderer m_renderer;
    QImage m_back;
    double m_saturation = initialSaturation;
    bool m_running = false;
    bool m_needsResize = false;
    QSize m_size;
    double m_accumulatedTime = 0;
    std::optional<double> m_lastFrame;
    QImage m_cover;
    QImage m_previousCover;
    WarpState m_state;
    double m_fadeStart = 0;
    bool m_disposed = false;

    std::thread m_worker;
};

} // namespace vt

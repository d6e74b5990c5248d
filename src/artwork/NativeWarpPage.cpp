/*
 * Carries out page calls by queueing them as jobs for one worker thread, or by drawing a frame
 * directly on the calling thread when the worker is idle and the frame is cheap enough. run() and
 * resize() post jobs, work() takes them in order, perform() changes the state and draws, and
 * finished() reports back through the event loop. renderFrame() draws into the back image and
 * swaps it with the front under the mutex. The renderer's state has no lock: it belongs to the
 * worker while a job is waiting or under way, otherwise to the posting thread.
 */
#include "NativeWarpPage.h"

#include "core/Clock.h"
#include "core/Logging.h"
#include "platform/FrameClock.h"
#include "raster/ImageAllocation.h"
#include "raster/SoftImage.h"

#include <algorithm>

namespace vt {

NativeWarpPage::NativeWarpPage(FrameClock& clock, QObject* parent, Clock* timing)
    : WarpPage(parent), m_clock(clock), m_timing(timing ? *timing : Clock::system()), m_worker([this] { work(); })
{
    // Nothing to fetch: the page is ready on the next turn of the event loop.
    QMetaObject::invokeMethod(this, &WarpPage::loaded, Qt::QueuedConnection);
}

NativeWarpPage::~NativeWarpPage()
{
    {
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep. Jobs not yet started are dropped, and join() waits for the one under way
        // before the members go.
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void NativeWarpPage::run(const WarpPageCall& call, std::function<void()> completion)
{
    // Taken at the call, so a job that waits in the queue still renders the time it was asked for.
    const double now = m_clock.now();
    if (call.function() == WarpPageCall::Function::renderBackgroundFrame && renderInline(now)) {
        // On this path frameReady comes before the completion; finished() delivers them the other
        // way round.
        if (completion) {
            completion();
        }
        return;
    }
    Job job{.function = call.function(),
            .saturation = call.saturation(),
            .running = call.running(),
            .cover = call.cover(),
            .now = now,
            .tracked = true};
    // An empty completion is stored too: finished() removes one entry per tracked job, so a gap
    // would pair later completions with the wrong jobs.
    m_completions.push_back(std::move(completion));
    post(std::move(job));
}

void NativeWarpPage::resize(const QSize& size)
{
    // Untracked, as no completion belongs to it. The resize flag makes perform() ignore the
    // function given here.
    post(Job{
        .function = WarpPageCall::Function::renderBackgroundFrame, .size = size, .now = m_clock.now(), .resize = true});
}

bool NativeWarpPage::hasFrame() const
{
    std::lock_guard lock(m_mutex);
    return m_hasFrame;
}

QImage NativeWarpPage::frame() const
{
    std::lock_guard lock(m_mutex);
    // A deep copy, so the caller shares no pixels with a buffer that a later swap hands back to
    // the renderer.
    return m_hasFrame ? m_front.copy() : QImage();
}

double NativeWarpPage::frameTime() const
{
    std::lock_guard lock(m_mutex);
    return m_frontTime;
}

void NativeWarpPage::post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

bool NativeWarpPage::renderInline(double now)
{
    {
        std::lock_guard lock(m_mutex);
        // The worker clears m_busy under this mutex after its job, so seeing it idle here also
        // makes its last changes to m_size and the other state visible. A waiting job must run
        // first to keep the call order.
        if (m_busy || !m_jobs.empty()) {
            return false;
        }
        const QSize small = SoftImage::renderedSize(m_size);
        if (!m_budget.fitsInline(double(small.width()) * small.height())) {
            return false;
        }
    }
    // The worker waits for a job and only this thread posts one, so the
    // renderer's state is this thread's until the next post.
    if (renderBackgroundFrame(now)) {
        emit frameReady();
    }
    return true;
}

void NativeWarpPage::work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
            if (m_quit) {
                return;
            }
            // Taking the job and setting m_busy happen under one lock, so renderInline() never
            // finds an empty queue while a job is about to start.
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
        }
        const bool rendered = perform(job);
        {
            // Idle before the main thread hears of it, so the next frame
            // it asks for may be drawn there.
            std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        finished(job.tracked, rendered);
    }
}

bool NativeWarpPage::perform(const Job& job)
{
    bool rendered = false;
    const auto render = [&](std::optional<double> now) { rendered = renderFrame(now) || rendered; };
    if (job.resize) {
        // A running page only notes the size; the next frame takes it up.
        m_size = job.size;
        m_needsResize = true;
        // The resize observer draws at once while the clock stands still.
        if (!m_running) {
            rendered = renderBackgroundFrame(job.now);
        }
        return rendered;
    }
    switch (job.function) {
    case WarpPageCall::Function::setState:
        // Both covers are prepared again from the unprepared images, so changes of saturation do
        // not build on each other and a fade under way stays consistent.
        if (job.saturation != m_saturation) {
            m_saturation = job.saturation;
            m_state.cover = WarpRenderer::prepare(m_cover, m_saturation);
            m_state.previous = WarpRenderer::prepare(m_previousCover, m_saturation);
        }
        if (job.running && !m_running) {
            // Starting restarts the renderer's frame clock, so the paused
            // stretch is not counted as time.
            m_lastFrame = job.now;
        }
        m_running = job.running;
        if (!m_running) {
            // Without a time the clock stays put, so a paused page shows the new saturation at the
            // same moment of the animation.
            render(std::nullopt);
        }
        break;
    case WarpPageCall::Function::setArtwork: {
        QImage prepared = WarpRenderer::prepare(job.cover, m_saturation);
        // A cover that cannot be prepared leaves the current one in place.
        if (prepared.isNull()) {
            break;
        }
        // While running the new cover fades in over a second of the
        // renderer's clock; a still page shows it at once.
        if (m_running && !m_state.cover.isNull()) {
            // A cover that arrives during a fade starts a new one from the cover that was fading
            // in; the older one is dropped.
            m_previousCover = m_cover;
            m_state.previous = m_state.cover;
            m_fadeStart = m_accumulatedTime;
            m_state.fade = 0;
        } else {
            m_previousCover = QImage();
            m_state.previous = QImage();
            m_state.fade = 1;
        }
        m_cover = job.cover;
        m_state.cover = prepared;
        // Only a usable cover brings a disposed page back to drawing.
        m_disposed = false;
        render(m_running ? std::optional<double>(job.now) : std::nullopt);
        break;
    }
    case WarpPageCall::Function::renderBackgroundFrame:
        rendered = renderBackgroundFrame(job.now);
        break;
    case WarpPageCall::Function::disposeBackground:
        m_running = false;
        m_disposed = true;
        m_cover = QImage();
        m_previousCover = QImage();
        m_state = WarpState();
        {
            // The flag is shared with the drawing thread, unlike the state reset above. Clearing
            // it hides the front image from withFrame() and frame().
            std::lock_guard lock(m_mutex);
            m_hasFrame = false;
        }
        break;
    }
    return rendered;
}

bool NativeWarpPage::renderBackgroundFrame(double now)
{
    // Remembered before the flag is cleared, since a paused page draws here only after a resize.
    const bool resized = m_needsResize;
    if (m_needsResize) {
        m_needsResize = false;
        const QSize small = SoftImage::renderedSize(m_size);
        if (m_back.size() != small) {
            m_back = QImage(small, QImage::Format_RGB32);
        }
    }
    return (m_running || resized) && renderFrame(m_running ? std::optional<double>(now) : std::nullopt);
}

bool NativeWarpPage::renderFrame(std::optional<double> now)
{
    if (m_disposed || m_size.isEmpty() || m_state.cover.isNull()) {
        return false;
    }
    // A running renderer advances its own clock by the time since its last
    // frame; a still one redraws the moment it stopped at.
    if (now) {
        if (m_lastFrame) {
            // With the last frame at 10.00 and now at 10.02 the clock gains 0.02; a time before
            // the last frame adds nothing. The very first frame only sets the reference.
            m_accumulatedTime += std::max(0.0, *now - *m_lastFrame);
        }
        m_lastFrame = now;
    }
    if (m_state.fade < 1) {
        // A fade begun at 3.0 on the renderer's clock stands at 0.25 when that clock reads 3.25.
        // At 1 the old cover is released, and later saturation changes no longer have to prepare
        // it.
        m_state.fade = std::clamp((m_accumulatedTime - m_fadeStart) / transitionDuration, 0.0, 1.0);
        if (m_state.fade >= 1) {
            m_state.previous = QImage();
            m_previousCover = QImage();
        }
    }
    const QSize small = SoftImage::renderedSize(m_size);
    // Checked on every frame, because the first swap after a resize brings the front image of the
    // old size back here.
    if (m_back.size() != small) {
        static ImageAllocation allocation(vtArtwork, "a warped background frame");
        m_back = QImage(small, QImage::Format_RGB32);
        if (!allocation.holds(m_back, small)) {
            return false;
        }
    }
    const double start = m_timing.now();
    // A failed render returns before the swap, so the previous frame stays on show.
    if (!m_renderer.render(m_back, m_state, m_accumulatedTime)) {
        return false;
    }
    const double cost = m_timing.now() - start;
    // The lock covers the budget, which renderInline() reads, and the swap, so a reader sees an
    // image together with its own time.
    std::lock_guard lock(m_mutex);
    m_budget.record(cost, double(small.width()) * small.height());
    std::swap(m_front, m_back);
    m_hasFrame = true;
    m_frontTime = m_accumulatedTime;
    return true;
}

void NativeWarpPage::finished(bool tracked, bool rendered)
{
    // A tracked job is reported even when it drew nothing, as its completion is still due.
    if (!tracked && !rendered) {
        return;
    }
    // Queued to this object's thread, so m_completions is used there alone and needs no lock.
    QMetaObject::invokeMethod(
        this,
        [this, tracked, rendered] {
            if (tracked && !m_completions.empty()) {
                // Moved out and removed before the call, because the completion may itself call
                // run() and add another entry.
                std::function<void()> completion = std::move(m_completions.front());
                m_completions.pop_front();
                if (completion) {
                    completion();
                }
            }
            if (rendered) {
                emit frameReady();
            }
        },
        Qt::QueuedConnection);
}

} // namespace vt

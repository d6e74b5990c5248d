#pragma once

#include "TweenCurve.h"

#include <QPointF>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vt {

class Accessibility;
class Clock;
class ClockTimer;
class FrameClock;
struct LyricsDocument;

// The lyric column's scroll offset over its document: a jump or a glide
// along a curve to put a row at an anchor of the viewport, held there
// through relayouts, and the user's own scrolling, which browses until three
// quiet seconds have passed.
class LyricScroller {
public:
    // `returned` runs when the browsing ends of itself, for following to
    // take the column back.
    LyricScroller(const LyricsDocument& document, FrameClock& frameClock, Accessibility& accessibility, Clock& clock,
                  std::function<void()> returned);
    ~LyricScroller();

    // The offset at the frame clock's time now.
    qreal offset() const;
    bool isGliding() const { return m_glide.has_value(); }
    bool browsing() const { return m_browsing; }
    // Counts the units of the user's scrolling.
    int activityRevision() const { return m_activity; }

    // Scrolls the row `id` to `anchor` of the viewport; no curve (or Reduce
    // Motion) jumps. False when the document lacks the row.
    bool scrollTo(int id, QPointF anchor, std::optional<TweenCurve> curve);
    // Stops a glide where it stands.
    void stop();
    // Ends a glide whose curve has run out at `time`.
    void settle(double time);
    // Moves the offset by the user's `delta` points, within the document.
    void scrollBy(qreal delta);
    // One unit of the user's scrolling: browsing, and the wait for the
    // return begun anew.
    void browse();
    void stopBrowsing();
    // A new document starts at its top; `browsing` ends too.
    void reset(bool endBrowsing);
    // After a relayout: following holds its row where it was, and the
    // offset stays within the document.
    void relaid();

private:
    struct Glide {
        int id = 0;
        QPointF anchor;
        double from = 0;
        double start = 0;
        TweenCurve curve;
    };

    const LyricsDocument& m_document;
    FrameClock& m_frameClock;
    Accessibility& m_accessibility;
    Clock& m_clock;
    std::function<void()> m_returned;

    qreal m_offset = 0;
    std::optional<Glide> m_glide;
    // Where following last put the column, kept through relayouts.
    std::optional<std::pair<int, QPointF>> m_followed;
    bool m_browsing = false;
    int m_activity = 0;
    std::unique_ptr<ClockTimer> m_returnTimer;
};

} // namespace vt

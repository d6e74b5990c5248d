#pragma once

namespace vt {

// A curve in time for the lyric column's tweens and glides: progress from 0
// to 1 over elapsed seconds. A cubic curve runs for its duration; a spring,
// the damped response of its response and damping, until it settles.
class TweenCurve {
public:
    // Ends at once.
    static TweenCurve immediate();
    static TweenCurve easeInOut(double duration);
    static TweenCurve easeOut(double duration);
    static TweenCurve spring(double response, double damping);

    // Progress after `elapsed` seconds; 1 once finished (a spring may pass 1
    // on the way).
    double progress(double elapsed) const;
    bool isFinished(double elapsed) const { return elapsed >= m_duration; }
    double duration() const { return m_duration; }

private:
    enum class Kind { immediate, easeInOut, easeOut, spring };

    Kind m_kind = Kind::immediate;
    double m_duration = 0;
    double m_response = 0;
    double m_damping = 1;
};

// A value moving from `from` to `to` along a curve begun at `start`.
struct Tween {
    double from = 0;
    double to = 0;
    double start = 0;
    TweenCurve curve;

    double value(double now) const;
    bool isFinished(double now) const { return curve.isFinished(now - start); }
};

} // namespace vt

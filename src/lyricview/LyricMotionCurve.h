#pragma once

namespace vt {

// A time curve of the lyric column's tweens and glides: progress from 0 to
// 1 over elapsed seconds. Cubic curves run for their duration; a spring is
// the damped response of its response and damping and settles by itself.
class LyricMotionCurve {
public:
    static LyricMotionCurve linear(double duration);
    // The cubic (0.42, 0, 0.58, 1).
    static LyricMotionCurve easeInOut(double duration);
    // The cubic (0, 0, 0.58, 1).
    static LyricMotionCurve easeOut(double duration);
    // Response: the period of the undamped oscillation in seconds; damping:
    // the fraction of critical damping (1 never overshoots).
    static LyricMotionCurve spring(double response, double damping);

    // Progress after `elapsed` seconds; 1 once finished (a spring may pass 1
    // on the way).
    double progress(double elapsed) const;
    bool isFinished(double elapsed) const { return elapsed >= m_duration; }
    // Seconds until finished; a spring's until it rests within a thousandth.
    double duration() const { return m_duration; }

    LyricMotionCurve() = default;

private:
    enum class Kind { linear, cubic, spring };

    Kind m_kind = Kind::linear;
    double m_duration = 0;
    double m_x1 = 0, m_y1 = 0, m_x2 = 1, m_y2 = 1;
    double m_omega = 0;
    double m_damping = 1;
};

// A value moving from `from` to `to` along a curve begun at `start`.
struct Tween {
    double from = 0;
    double to = 0;
    double start = 0;
    LyricMotionCurve curve;

    double value(double now) const;
    bool isFinished(double now) const { return curve.isFinished(now - start); }
};

} // namespace vt

#pragma once

#include "lyricview/TweenCurve.h"

#include <optional>

namespace vt {

// One of the cinema view's animated values: it glides to its target along an
// ease-in-out of a fixed length, or stands there at once.
class CinemaGlide {
public:
    CinemaGlide(double duration, double value);

    double value() const { return m_value; }
    double target() const { return m_target; }
    bool isRunning() const { return m_tween.has_value(); }

    // Stands at `value`, nothing running.
    void jump(double value);
    // Glides from where it stands to `target`, begun at `now`.
    void glide(double target, double now);
    // Moves to where the glide stands at `now`; answers whether one ran.
    bool advance(double now);

private:
    TweenCurve m_curve;
    double m_value;
    double m_target;
    std::optional<Tween> m_tween;
};

} // namespace vt

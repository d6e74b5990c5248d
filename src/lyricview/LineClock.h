#pragma once

namespace vt {

// A line's time base: playback seconds as a function of the frame clock's
// time. Running, its time advances with the frame clock from where it was
// anchored; frozen, it stands at its offset.
struct LineClock {
    double speed = 0;
    double begin = 0;
    double offset = 0;

    double time(double now) const { return speed * (now - begin) + offset; }
    bool isRunning() const { return speed != 0; }

    // From `now` on, time advances from `at`.
    void run(double now, double at)
    {
        speed = 1;
        offset = 0;
        begin = now - at;
    }

    void freeze(double at)
    {
        speed = 0;
        begin = 0;
        offset = at;
    }

    bool isFrozenAt(double at) const { return speed == 0 && begin == 0 && offset == at; }
};

} // namespace vt

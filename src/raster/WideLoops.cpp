/*
 * Holds one process-wide pair of flags, set on first use from the environment and the processor,
 * that decides between wide and portable pixel loops.
 */
#include "WideLoops.h"

#include <QtGlobal>

namespace vt::WideLoops {

namespace {

struct State {
    bool wide;
    bool avx2;
};

bool processorHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

State& state()
{
    static State current = [] {
        const bool wide = qEnvironmentVariableIntValue("VT_RASTER_PORTABLE") != 1;
        return State{wide, wide && processorHasAvx2()};
    }();
    return current;
}

} // namespace

bool enabled()
{
    return state().wide;
}

bool avx2()
{
    return state().avx2;
}

void setEnabled(bool on)
{
    // On without processor support gives {true, false}.
    state() = {on, on && processorHasAvx2()};
}

} // namespace vt::WideLoops

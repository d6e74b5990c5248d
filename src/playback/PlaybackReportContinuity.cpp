/*
 * Measures a gap in reports from its first miss; nothing here clears `missingSince` when reports
 * return.
 */
#include "PlaybackReportContinuity.h"

namespace vt {

bool PlaybackReportContinuity::retainMissing(const std::optional<MusicSnapshot>& previous, double now)
{
    if (!previous) {
        return false;
    }
    if (!missingSince) {
        missingSince = now;
    }
    return now - *missingSince < retention;
}

} // namespace vt

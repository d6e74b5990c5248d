#include "PlaybackTimeLabel.h"

#include <cmath>
#include <cstdint>

namespace vt::PlaybackTimeLabel {

QString format(double seconds)
{
    // 2^63 and above do not fit a whole number of seconds.
    if (!std::isfinite(seconds) || seconds >= 9223372036854775808.0) {
        return QStringLiteral("\u2014:\u2014");
    }
    const auto whole = std::int64_t(std::max(seconds, 0.0));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace vt::PlaybackTimeLabel

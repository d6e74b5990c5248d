#pragma once

#include <QString>

namespace vt {

namespace PlaybackTimeLabel {

// Minutes and two-digit seconds without an hours field ("62:05"); a negative
// time reads 0:00, one that is not finite or too large "—:—".
QString format(double seconds);

} // namespace PlaybackTimeLabel

} // namespace vt

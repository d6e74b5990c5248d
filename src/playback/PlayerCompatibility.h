#pragma once

#include "core/MusicSnapshot.h"

#include <QString>

#include <optional>

namespace vt {

// The integrations page's two sentences about the current report: which
// connection it came through and which controls work over it.
namespace PlayerCompatibility {

QString connectionDescription(const std::optional<MusicSnapshot>& report);
QString controlDescription(const std::optional<MusicSnapshot>& report);

} // namespace PlayerCompatibility

} // namespace vt

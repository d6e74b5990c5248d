#pragma once

#include "core/EnumText.h"

#include <QString>

#include <optional>

namespace vt {

class UserDefaults;

// How often the web-rendered background draws.
enum class BackgroundFrameRate { monitor, fps30, fps60, fps90, fps120, fps144, fps165, fps240 };

template <>
struct EnumText<BackgroundFrameRate> {
    static constexpr std::array<std::pair<BackgroundFrameRate, const char*>, 8> cases{{
        {BackgroundFrameRate::monitor, "monitor"},
        {BackgroundFrameRate::fps30, "fps30"},
        {BackgroundFrameRate::fps60, "fps60"},
        {BackgroundFrameRate::fps90, "fps90"},
        {BackgroundFrameRate::fps120, "fps120"},
        {BackgroundFrameRate::fps144, "fps144"},
        {BackgroundFrameRate::fps165, "fps165"},
        {BackgroundFrameRate::fps240, "fps240"},
    }};
};

namespace BackgroundFrameRates {

inline const QString key = QStringLiteral("backgroundFrameRate");
inline constexpr BackgroundFrameRate defaultValue = BackgroundFrameRate::fps60;

// Frames per second; none for `monitor`, which follows the screen.
std::optional<int> requested(BackgroundFrameRate rate);
// A missing value, or one that names no case, gives the default.
BackgroundFrameRate saved(const UserDefaults& defaults);

} // namespace BackgroundFrameRates

// The dim laid over the dynamic background, 0...1.
namespace DynamicBackgroundDim {

inline const QString key = QStringLiteral("dynamicBackgroundDim");
inline constexpr double defaultValue = 0.15;
inline constexpr double minimum = 0;
inline constexpr double maximum = 1;

double saved(const UserDefaults& defaults);

} // namespace DynamicBackgroundDim

// The saturation boost of the background colours, 1...8.
namespace DynamicBackgroundSaturation {

inline const QString key = QStringLiteral("dynamicBackgroundSaturation");
inline constexpr double defaultValue = 4;
inline constexpr double minimum = 1;
inline constexpr double maximum = 8;

double saved(const UserDefaults& defaults);

} // namespace DynamicBackgroundSaturation

} // namespace vt

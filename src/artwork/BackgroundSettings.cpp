#include "BackgroundSettings.h"

#include "core/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// A stored number that is missing or not finite gives the default; the check
// comes before clamping, which would keep a NaN.
double savedNumber(const UserDefaults& defaults, const QString& key, double fallback, double low, double high)
{
    if (!defaults.contains(key)) {
        return fallback;
    }
    const double value = defaults.number(key);
    if (!std::isfinite(value)) {
        return fallback;
    }
    return std::clamp(value, low, high);
}

} // namespace

namespace BackgroundFrameRates {

std::optional<int> requested(BackgroundFrameRate rate)
{
    QString digits = rawValue(rate);
    digits.remove(QStringLiteral("fps"));
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

BackgroundFrameRate saved(const UserDefaults& defaults)
{
    const std::optional<QString> text = defaults.string(key);
    if (!text) {
        return defaultValue;
    }
    return fromRaw<BackgroundFrameRate>(*text).value_or(defaultValue);
}

} // namespace BackgroundFrameRates

namespace DynamicBackgroundDim {

double saved(const UserDefaults& defaults)
{
    return savedNumber(defaults, key, defaultValue, minimum, maximum);
}

} // namespace DynamicBackgroundDim

namespace DynamicBackgroundSaturation {

double saved(const UserDefaults& defaults)
{
    return savedNumber(defaults, key, defaultValue, minimum, maximum);
}

} // namespace DynamicBackgroundSaturation

} // namespace vt

/*
 * Moves the player settings between the user's defaults and one value. restore() decodes each
 * field, either here or through the saved() helper of its type, and store() writes a single
 * setting, so a change to one leaves the keys of the others alone. Both have to use the same key
 * for a setting, or a saved choice is not found again. assign() copies a field chosen at run time
 * through the table of member pointers, which relies on the cases and the table sharing one order.
 */
#include "StoredPlayerSettings.h"

#include "core/UserDefaults.h"
#include "playback/PlayerSourcePreference.h"

#include <QMetaEnum>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

const QString widgetBackgroundKey = QStringLiteral("widgetBackground");
const QString glassToneKey = QStringLiteral("dynamicGlassTone");
const QString artworkSourceKey = QStringLiteral("appArtworkSource");
const QString directIntegrationKey = QStringLiteral("directIntegration");
const QString fullScreenSpacesKey = QStringLiteral("showInFullScreenSpaces");
const QString hideWhenInactiveKey = QStringLiteral("hideWhenInactive");
const QString providerKey = QStringLiteral("provider");

// Holds only while provider is the last case: its value 10 plus one must equal the 11 entries of
// the table. A case added after provider would not be counted, so the name used here has to follow
// the end of the enum. The check covers the count, not the order.
static_assert(
    std::tuple_size_v<
        decltype(storedPlayerSettingFields)> == static_cast<std::size_t>(StoredPlayerSettings::Setting::provider) + 1,
    "every setting has its field");

// Tests for a finite value first, because clamping NaN would give NaN back. With a range of 0 to
// 1, 1.4 becomes 1 and -0.2 becomes 0, while NaN or infinity gives the fallback.
double storedNumber(double value, double fallback, double minimum, double maximum)
{
    return std::isfinite(value) ? std::clamp(value, minimum, maximum) : fallback;
}

} // namespace

StoredPlayerSettings StoredPlayerSettings::restore(UserDefaults& defaults)
{
    StoredPlayerSettings s;
    s.lyricsAnimation = LyricsAnimations::saved(defaults);
    s.dynamicBackgroundDim = DynamicBackgroundDim::saved(defaults);
    s.backgroundFrameRate = BackgroundFrameRates::saved(defaults);
    s.dynamicBackgroundSaturation = DynamicBackgroundSaturation::saved(defaults);
    // Only the exact text "colored" selects that tone; a missing key or any other text gives
    // black.
    s.dynamicGlassTone = defaults.string(glassToneKey) == QStringLiteral("colored") ? DynamicGlassTone::colored
                                                                                    : DynamicGlassTone::black;
    s.artworkSource = fromRaw<AppArtworkSource>(defaults.string(artworkSourceKey).value_or(QString()))
                          .value_or(AppArtworkSource::automatic);
    s.directIntegration = defaults.boolean(directIntegrationKey);
    s.showInFullScreenSpaces = defaults.boolean(fullScreenSpacesKey);
    s.widgetBackground = fromRaw<WidgetBackground>(defaults.string(widgetBackgroundKey).value_or(QString()))
                             .value_or(WidgetBackground::dynamic);
    s.hideWhenInactive = defaults.boolean(hideWhenInactiveKey);
    s.provider = PlayerSourcePreference::saved(defaults.string(providerKey));
    return s;
}

void StoredPlayerSettings::store(UserDefaults& defaults, Setting setting) const
{
    switch (setting) {
    case Setting::lyricsAnimation:
        defaults.set(QString::fromLatin1(LyricsAnimations::storageKey), rawValue(lyricsAnimation));
        // The line style is no word style, so it leaves the second key untouched: storing soft and
        // then line keeps soft there.
        if (lyricsAnimation != LyricsAnimation::line) {
            defaults.set(QString::fromLatin1(LyricsAnimations::wordStyleKey), rawValue(lyricsAnimation));
        }
        return;
    case Setting::dynamicBackgroundDim:
        defaults.set(DynamicBackgroundDim::key,
                     storedNumber(dynamicBackgroundDim, DynamicBackgroundDim::defaultValue,
                                  DynamicBackgroundDim::minimum, DynamicBackgroundDim::maximum));
        return;
    case Setting::backgroundFrameRate:
        defaults.set(BackgroundFrameRates::key, rawValue(backgroundFrameRate));
        return;
    case Setting::dynamicBackgroundSaturation:
        defaults.set(DynamicBackgroundSaturation::key,
                     storedNumber(dynamicBackgroundSaturation, DynamicBackgroundSaturation::defaultValue,
                                  DynamicBackgroundSaturation::minimum, DynamicBackgroundSaturation::maximum));
        return;
    case Setting::dynamicGlassTone:
        defaults.set(glassToneKey, rawValue(dynamicGlassTone));
        return;
    case Setting::artworkSource:
        defaults.set(artworkSourceKey, rawValue(artworkSource));
        return;
    case Setting::directIntegration:
        defaults.set(directIntegrationKey, directIntegration);
        return;
    case Setting::showInFullScreenSpaces:
        defaults.set(fullScreenSpacesKey, showInFullScreenSpaces);
        return;
    case Setting::widgetBackground:
        defaults.set(widgetBackgroundKey, rawValue(widgetBackground));
        return;
    case Setting::hideWhenInactive:
        defaults.set(hideWhenInactiveKey, hideWhenInactive);
        return;
    case Setting::provider:
        defaults.set(providerKey, rawValue(provider));
        return;
    }
}

QString StoredPlayerSettings::name(Setting setting)
{
    // valueToKey gives null for a number that is no case, and the name is then a null string.
    return QString::fromLatin1(QMetaEnum::fromType<Setting>().valueToKey(static_cast<int>(setting)));
}

void StoredPlayerSettings::assign(Setting setting, const StoredPlayerSettings& other)
{
    // The member pointers differ in type, so a run-time index cannot pick one from the tuple
    // directly. The fold compares the index with each position and copies at the match:
    // directIntegration is case 6, so only position 6 assigns.
    const auto index = static_cast<std::size_t>(setting);
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        ((index == I
              ? (this->*std::get<I>(storedPlayerSettingFields) = other.*std::get<I>(storedPlayerSettingFields), 0)
              : 0),
         ...);
    }
    (std::make_index_sequence<std::tuple_size_v<decltype(storedPlayerSettingFields)>>{});
}

} // namespace vt

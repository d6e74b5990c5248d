#pragma once

#include "artwork/AppArtworkSource.h"
#include "artwork/BackgroundSettings.h"
#include "artwork/WidgetBackground.h"
#include "core/LyricsAnimation.h"
#include "core/MusicSnapshot.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vt {

class UserDefaults;

// The settings the player model keeps in the user's defaults, as one value.
// A new setting is a case, a field, its place in `fields` below, and its key
// in restore() and store().
struct StoredPlayerSettings {
    Q_GADGET

public:
    enum class Setting {
        lyricsAnimation,
        dynamicBackgroundDim,
        backgroundFrameRate,
        dynamicBackgroundSaturation,
        dynamicGlassTone,
        artworkSource,
        directIntegration,
        showInFullScreenSpaces,
        widgetBackground,
        hideWhenInactive,
        provider,
    };
    Q_ENUM(Setting)

    LyricsAnimation lyricsAnimation = LyricsAnimation::soft;
    double dynamicBackgroundDim = DynamicBackgroundDim::defaultValue;
    BackgroundFrameRate backgroundFrameRate = BackgroundFrameRates::defaultValue;
    double dynamicBackgroundSaturation = DynamicBackgroundSaturation::defaultValue;
    DynamicGlassTone dynamicGlassTone = DynamicGlassTone::black;
    AppArtworkSource artworkSource = AppArtworkSource::automatic;
    // Direct player automation is on.
    bool directIntegration = false;
    bool showInFullScreenSpaces = false;
    WidgetBackground widgetBackground = WidgetBackground::dynamic;
    bool hideWhenInactive = false;
    MusicProviderChoice provider = MusicProviderChoice::automatic;

    // Each key once, in a fixed order; nothing is written back but the lyric
    // style's own migration.
    static StoredPlayerSettings restore(UserDefaults& defaults);

    // Writes one setting's value under its key. A number outside its range is
    // stored clamped, one that is not finite as the default; the value held
    // here stays as assigned. The lyric style also keeps the last word style.
    void store(UserDefaults& defaults, Setting setting) const;

    // The setting's own name, as the case is spelled.
    static QString name(Setting setting);

    // The field that holds a setting.
    template <Setting S>
    auto& field();
    template <Setting S>
    const auto& field() const;

    // Calls `visitor` with the field of a setting chosen at run time.
    template <class Visitor>
    void visit(Setting setting, Visitor&& visitor) const;

    // Takes one setting's value from `other`.
    void assign(Setting setting, const StoredPlayerSettings& other);
};

// Every setting's field, in the order of the cases.
inline constexpr auto storedPlayerSettingFields = std::make_tuple(
    &StoredPlayerSettings::lyricsAnimation, &StoredPlayerSettings::dynamicBackgroundDim,
    &StoredPlayerSettings::backgroundFrameRate, &StoredPlayerSettings::dynamicBackgroundSaturation,
    &StoredPlayerSettings::dynamicGlassTone, &StoredPlayerSettings::artworkSource,
    &StoredPlayerSettings::directIntegration, &StoredPlayerSettings::showInFullScreenSpaces,
    &StoredPlayerSettings::widgetBackground, &StoredPlayerSettings::hideWhenInactive, &StoredPlayerSettings::provider);

// The type of a setting's value.
template <StoredPlayerSettings::Setting S>
using StoredSettingValue = std::remove_cvref_t<decltype(std::declval<StoredPlayerSettings&>().template field<S>())>;

template <StoredPlayerSettings::Setting S>
auto& StoredPlayerSettings::field()
{
    return this->*std::get<static_cast<std::size_t>(S)>(storedPlayerSettingFields);
}

template <StoredPlayerSettings::Setting S>
const auto& StoredPlayerSettings::field() const
{
    return this->*std::get<static_cast<std::size_t>(S)>(storedPlayerSettingFields);
}

template <class Visitor>
void StoredPlayerSettings::visit(Setting setting, Visitor&& visitor) const
{
    const auto index = static_cast<std::size_t>(setting);
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        ((index == I ? (visitor(this->*std::get<I>(storedPlayerSettingFields)), 0) : 0), ...);
    }
    (std::make_index_sequence<std::tuple_size_v<decltype(storedPlayerSettingFields)>>{});
}

} // namespace vt

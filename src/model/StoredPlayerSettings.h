#pragma once

#include "artwork/AppArtworkSource.h"
#include "artwork/BackgroundSettings.h"
#include "artwork/WidgetBackground.h"
#include "core/LyricsAnimation.h"
#include "core/MusicSnapshot.h"

namespace vt {

class UserDefaults;

// The settings the player model keeps in the user's defaults, as one value.
struct StoredPlayerSettings {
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
};

} // namespace vt

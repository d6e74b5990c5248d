#pragma once

#include "artwork/AppArtworkSource.h"
#include "artwork/BackgroundSettings.h"
#include "artwork/WidgetBackground.h"
#include "core/LyricsAnimation.h"
#include "core/MusicSnapshot.h"
#include "core/PlayerLayoutMode.h"

#include <QObject>

#include <optional>

namespace vt {

// What the settings pages read and write of the player model. Every write
// goes to the model, which applies and stores it; changed() tells the pages
// to fill their controls again (several model changes arrive as one).
class SettingsHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual MusicProviderChoice provider() const = 0;
    virtual void setProvider(MusicProviderChoice value) = 0;
    virtual bool enabled() const = 0;
    virtual void enable() = 0;

    virtual PlayerLayoutMode effectiveLayoutMode() const = 0;
    virtual void selectLayout(PlayerLayoutMode mode) = 0;
    virtual bool showLyrics() const = 0;
    virtual void setShowLyrics(bool value) = 0;
    virtual bool mediaControlsVisible() const = 0;
    virtual void setMediaControlsVisible(bool value) = 0;

    virtual WidgetBackground effectiveWidgetBackground() const = 0;
    virtual void setWidgetBackground(WidgetBackground value) = 0;
    virtual BackgroundFrameRate backgroundFrameRate() const = 0;
    virtual void setBackgroundFrameRate(BackgroundFrameRate value) = 0;
    virtual double dynamicBackgroundSaturation() const = 0;
    virtual void setDynamicBackgroundSaturation(double value) = 0;
    virtual double dynamicBackgroundDim() const = 0;
    virtual void setDynamicBackgroundDim(double value) = 0;
    virtual DynamicGlassTone dynamicGlassTone() const = 0;
    virtual void setDynamicGlassTone(DynamicGlassTone value) = 0;

    virtual bool pinned() const = 0;
    virtual void setPinned(bool value) = 0;
    virtual bool showInFullScreenSpaces() const = 0;
    virtual void setShowInFullScreenSpaces(bool value) = 0;
    virtual bool hideWhenInactive() const = 0;
    virtual void setHideWhenInactive(bool value) = 0;

    // The current report; nothing while no player reports a song.
    virtual const std::optional<MusicSnapshot>& snapshot() const = 0;

    virtual LyricsAnimation effectiveLyricsAnimation() const = 0;
    virtual bool wordByWordEnabled() const = 0;
    virtual void setWordByWordEnabled(bool value) = 0;
    virtual double cinemaFontScale() const = 0;
    virtual void setCinemaFontScale(double value) = 0;
    virtual QString lyricsDiagnosticStatus() const = 0;
    virtual void reloadLyrics(bool forceCatalogRefresh) = 0;

    virtual AppArtworkSource artworkSource() const = 0;
    virtual void setArtworkSource(AppArtworkSource value) = 0;
    virtual QString artworkStatus() const = 0;
    virtual void reloadArtwork() = 0;

    // The lyrics connection: the personal key and the track links.
    virtual bool usesLyricsBackend() const = 0;
    virtual bool spicyKeySaved() const = 0;
    virtual void saveSpicyKey(const QString& key) = 0;
    virtual void removeSpicyKey() = 0;
    virtual void refreshSpicyKeyStatus() = 0;
    virtual void setSpicyTrackLink(const QString& text) = 0;

signals:
    void changed();
};

} // namespace vt

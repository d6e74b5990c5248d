#pragma once

#include "core/LyricsAnimation.h"
#include "core/MusicSnapshot.h"
#include "core/PlayerLayoutMode.h"
#include "model/StoredPlayerSettings.h"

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
    using Setting = StoredPlayerSettings::Setting;

    // The stored preferences as they are now.
    virtual const StoredPlayerSettings& preferences() const = 0;
    // Changes one stored preference; the owner applies, stores and follows it
    // up, also when the value is unchanged.
    template <Setting S>
    void set(StoredSettingValue<S> value)
    {
        StoredPlayerSettings next = preferences();
        next.field<S>() = value;
        assign(S, next);
    }
    // Takes one setting's value from `values`.
    virtual void assign(Setting setting, const StoredPlayerSettings& values) = 0;

    // Switches direct player automation on and reads the player at once.
    virtual void enable() = 0;

    virtual PlayerLayoutMode effectiveLayoutMode() const = 0;
    virtual void selectLayout(PlayerLayoutMode mode) = 0;
    virtual bool showLyrics() const = 0;
    virtual void setShowLyrics(bool value) = 0;
    virtual bool mediaControlsVisible() const = 0;
    virtual void setMediaControlsVisible(bool value) = 0;

    virtual bool pinned() const = 0;
    virtual void setPinned(bool value) = 0;

    // The current report; nothing while no player reports a song.
    virtual const std::optional<MusicSnapshot>& snapshot() const = 0;

    virtual bool wordByWordEnabled() const = 0;
    virtual void setWordByWordEnabled(bool value) = 0;
    virtual double cinemaFontScale() const = 0;
    virtual void setCinemaFontScale(double value) = 0;
    virtual QString lyricsDiagnosticStatus() const = 0;
    virtual void reloadLyrics(bool forceCatalogRefresh) = 0;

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

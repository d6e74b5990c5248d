#pragma once

#include "SettingsHost.h"

#include "core/ChangeCoalescer.h"

#include <QPointer>

namespace vt {

class PlayerModel;

// The settings pages' view of the one player model: reads and writes pass
// straight through, and the model's change signals arrive as one changed()
// on the next turn of the event loop.
class PlayerModelSettingsHost final : public SettingsHost {
    Q_OBJECT
public:
    explicit PlayerModelSettingsHost(PlayerModel& model, QObject* parent = nullptr);

    MusicProviderChoice provider() const override;
    void setProvider(MusicProviderChoice value) override;
    bool enabled() const override;
    void enable() override;
    PlayerLayoutMode effectiveLayoutMode() const override;
    void selectLayout(PlayerLayoutMode mode) override;
    bool showLyrics() const override;
    void setShowLyrics(bool value) override;
    bool mediaControlsVisible() const override;
    void setMediaControlsVisible(bool value) override;
    WidgetBackground effectiveWidgetBackground() const override;
    void setWidgetBackground(WidgetBackground value) override;
    BackgroundFrameRate backgroundFrameRate() const override;
    void setBackgroundFrameRate(BackgroundFrameRate value) override;
    double dynamicBackgroundSaturation() const override;
    void setDynamicBackgroundSaturation(double value) override;
    double dynamicBackgroundDim() const override;
    void setDynamicBackgroundDim(double value) override;
    DynamicGlassTone dynamicGlassTone() const override;
    void setDynamicGlassTone(DynamicGlassTone value) override;
    bool pinned() const override;
    void setPinned(bool value) override;
    bool showInFullScreenSpaces() const override;
    void setShowInFullScreenSpaces(bool value) override;
    bool hideWhenInactive() const override;
    void setHideWhenInactive(bool value) override;
    const std::optional<MusicSnapshot>& snapshot() const override;
    LyricsAnimation effectiveLyricsAnimation() const override;
    bool wordByWordEnabled() const override;
    void setWordByWordEnabled(bool value) override;
    double cinemaFontScale() const override;
    void setCinemaFontScale(double value) override;
    QString lyricsDiagnosticStatus() const override;
    void reloadLyrics(bool forceCatalogRefresh) override;
    AppArtworkSource artworkSource() const override;
    void setArtworkSource(AppArtworkSource value) override;
    QString artworkStatus() const override;
    void reloadArtwork() override;
    bool usesLyricsBackend() const override;
    bool spicyKeySaved() const override;
    void saveSpicyKey(const QString& key) override;
    void removeSpicyKey() override;
    void refreshSpicyKeyStatus() override;
    void setSpicyTrackLink(const QString& text) override;

private:
    PlayerModel& m_model;
    ChangeCoalescer m_coalescer;
};

} // namespace vt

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

    const StoredPlayerSettings& preferences() const override;
    void assign(Setting setting, const StoredPlayerSettings& values) override;
    void enable() override;
    PlayerLayoutMode effectiveLayoutMode() const override;
    void selectLayout(PlayerLayoutMode mode) override;
    bool showLyrics() const override;
    void setShowLyrics(bool value) override;
    bool mediaControlsVisible() const override;
    void setMediaControlsVisible(bool value) override;
    bool pinned() const override;
    void setPinned(bool value) override;
    const std::optional<MusicSnapshot>& snapshot() const override;
    bool wordByWordEnabled() const override;
    void setWordByWordEnabled(bool value) override;
    double cinemaFontScale() const override;
    void setCinemaFontScale(double value) override;
    QString lyricsDiagnosticStatus() const override;
    void reloadLyrics(bool forceCatalogRefresh) override;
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

#include "PlayerModelSettingsHost.h"

#include "model/PlayerModel.h"

namespace vt {

PlayerModelSettingsHost::PlayerModelSettingsHost(PlayerModel& model, QObject* parent)
    : SettingsHost(parent), m_model(model), m_coalescer([this] { emit changed(); })
{
    const auto schedule = [this] { m_coalescer.schedule(); };
    for (const auto signal :
         {&PlayerModel::providerChanged, &PlayerModel::enabledChanged, &PlayerModel::compactChanged,
          &PlayerModel::showLyricsChanged, &PlayerModel::mediaControlsVisibleChanged,
          &PlayerModel::widgetBackgroundChanged, &PlayerModel::backgroundFrameRateChanged,
          &PlayerModel::dynamicBackgroundSaturationChanged, &PlayerModel::dynamicBackgroundDimChanged,
          &PlayerModel::dynamicGlassToneChanged, &PlayerModel::pinnedChanged,
          &PlayerModel::showInFullScreenSpacesChanged, &PlayerModel::hideWhenInactiveChanged,
          &PlayerModel::snapshotChanged, &PlayerModel::lyricsChanged, &PlayerModel::lyricsAnimationChanged,
          &PlayerModel::cinemaFontScaleChanged, &PlayerModel::spicyStatusChanged, &PlayerModel::artworkSourceChanged,
          &PlayerModel::artworkStatusChanged, &PlayerModel::usesLyricsBackendChanged,
          &PlayerModel::spicyKeySavedChanged}) {
        connect(&m_model, signal, this, schedule);
    }
}

MusicProviderChoice PlayerModelSettingsHost::provider() const { return m_model.provider(); }
void PlayerModelSettingsHost::setProvider(MusicProviderChoice value) { m_model.setProvider(value); }
bool PlayerModelSettingsHost::enabled() const { return m_model.enabled(); }
void PlayerModelSettingsHost::enable() { m_model.enable(); }
PlayerLayoutMode PlayerModelSettingsHost::effectiveLayoutMode() const { return m_model.effectiveLayoutMode(); }
void PlayerModelSettingsHost::selectLayout(PlayerLayoutMode mode) { m_model.selectLayout(mode); }
bool PlayerModelSettingsHost::showLyrics() const { return m_model.showLyrics(); }
void PlayerModelSettingsHost::setShowLyrics(bool value) { m_model.setShowLyrics(value); }
bool PlayerModelSettingsHost::mediaControlsVisible() const { return m_model.mediaControlsVisible(); }
void PlayerModelSettingsHost::setMediaControlsVisible(bool value) { m_model.setMediaControlsVisible(value); }
WidgetBackground PlayerModelSettingsHost::effectiveWidgetBackground() const { return m_model.effectiveWidgetBackground(); }
void PlayerModelSettingsHost::setWidgetBackground(WidgetBackground value) { m_model.setWidgetBackground(value); }
BackgroundFrameRate PlayerModelSettingsHost::backgroundFrameRate() const { return m_model.backgroundFrameRate(); }
void PlayerModelSettingsHost::setBackgroundFrameRate(BackgroundFrameRate value) { m_model.setBackgroundFrameRate(value); }
double PlayerModelSettingsHost::dynamicBackgroundSaturation() const { return m_model.dynamicBackgroundSaturation(); }
void PlayerModelSettingsHost::setDynamicBackgroundSaturation(double value) { m_model.setDynamicBackgroundSaturation(value); }
double PlayerModelSettingsHost::dynamicBackgroundDim() const { return m_model.dynamicBackgroundDim(); }
void PlayerModelSettingsHost::setDynamicBackgroundDim(double value) { m_model.setDynamicBackgroundDim(value); }
DynamicGlassTone PlayerModelSettingsHost::dynamicGlassTone() const { return m_model.dynamicGlassTone(); }
void PlayerModelSettingsHost::setDynamicGlassTone(DynamicGlassTone value) { m_model.setDynamicGlassTone(value); }
bool PlayerModelSettingsHost::pinned() const { return m_model.pinned(); }
void PlayerModelSettingsHost::setPinned(bool value) { m_model.setPinned(value); }
bool PlayerModelSettingsHost::showInFullScreenSpaces() const { return m_model.showInFullScreenSpaces(); }
void PlayerModelSettingsHost::setShowInFullScreenSpaces(bool value) { m_model.setShowInFullScreenSpaces(value); }
bool PlayerModelSettingsHost::hideWhenInactive() const { return m_model.hideWhenInactive(); }
void PlayerModelSettingsHost::setHideWhenInactive(bool value) { m_model.setHideWhenInactive(value); }
const std::optional<MusicSnapshot>& PlayerModelSettingsHost::snapshot() const { return m_model.snapshot(); }
LyricsAnimation PlayerModelSettingsHost::effectiveLyricsAnimation() const { return m_model.effectiveLyricsAnimation(); }
bool PlayerModelSettingsHost::wordByWordEnabled() const { return m_model.wordByWordEnabled(); }
void PlayerModelSettingsHost::setWordByWordEnabled(bool value) { m_model.setWordByWordEnabled(value); }
double PlayerModelSettingsHost::cinemaFontScale() const { return m_model.cinemaFontScale(); }
void PlayerModelSettingsHost::setCinemaFontScale(double value) { m_model.setCinemaFontScale(value); }
QString PlayerModelSettingsHost::lyricsDiagnosticStatus() const { return m_model.lyricsDiagnosticStatus(); }
void PlayerModelSettingsHost::reloadLyrics(bool forceCatalogRefresh) { m_model.reloadLyrics(forceCatalogRefresh); }
AppArtworkSource PlayerModelSettingsHost::artworkSource() const { return m_model.artworkSource(); }
void PlayerModelSettingsHost::setArtworkSource(AppArtworkSource value) { m_model.setArtworkSource(value); }
QString PlayerModelSettingsHost::artworkStatus() const { return m_model.artworkStatus(); }
void PlayerModelSettingsHost::reloadArtwork() { m_model.reloadArtwork(); }
bool PlayerModelSettingsHost::usesLyricsBackend() const { return m_model.usesLyricsBackend(); }
bool PlayerModelSettingsHost::spicyKeySaved() const { return m_model.spicyKeySaved(); }
void PlayerModelSettingsHost::saveSpicyKey(const QString& key) { m_model.saveSpicyKey(key); }
void PlayerModelSettingsHost::removeSpicyKey() { m_model.removeSpicyKey(); }
void PlayerModelSettingsHost::refreshSpicyKeyStatus() { m_model.refreshSpicyKeyStatus(); }
void PlayerModelSettingsHost::setSpicyTrackLink(const QString& text) { m_model.setSpicyTrackLink(text); }

} // namespace vt

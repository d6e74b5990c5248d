/*
 * Adapts the player model to the interface the settings pages use, storing no setting of its own.
 * A read or write reaches the model within the call itself. News travels the other way: a signal
 * from the model or its preferences schedules the coalescer, whose callback emits changed(). The
 * model is held by reference, so it has to outlive the host.
 */
#include "PlayerModelSettingsHost.h"

#include "model/PlayerModel.h"

namespace vt {

// The coalescer's callback is the one place here that emits changed(), so a new snapshot and new
// lyrics in the same turn cost the pages a single refresh.
PlayerModelSettingsHost::PlayerModelSettingsHost(PlayerModel& model, QObject* parent)
    : SettingsHost(parent), m_model(model), m_coalescer([this] { emit changed(); })
{
    const auto schedule = [this] { m_coalescer.schedule(); };
    connect(&m_model.preferences(), &PlayerPreferences::changed, this, schedule);
    // Pointers in one braced list must share a type, so a signal with other parameters needs its
    // own connect call. A model value whose signal is missing here would change without the pages
    // hearing of it. The host is the context object, which ends the connections when it is
    // destroyed.
    for (const auto signal :
         {&PlayerModel::compactChanged, &PlayerModel::showLyricsChanged, &PlayerModel::mediaControlsVisibleChanged,
          &PlayerModel::pinnedChanged, &PlayerModel::snapshotChanged, &PlayerModel::lyricsChanged,
          &PlayerModel::cinemaFontScaleChanged, &PlayerModel::spicyStatusChanged, &PlayerModel::artworkStatusChanged,
          &PlayerModel::usesLyricsBackendChanged, &PlayerModel::spicyKeySavedChanged}) {
        connect(&m_model, signal, this, schedule);
    }
}

// The result is a reference, so a caller that wants to compare old and new values takes its own
// copy before calling assign().
const StoredPlayerSettings& PlayerModelSettingsHost::preferences() const
{
    return m_model.settings();
}
void PlayerModelSettingsHost::assign(Setting setting, const StoredPlayerSettings& values)
{
    // Goes to the preferences object directly, whose changed signal has its own connection in the
    // constructor.
    m_model.preferences().assign(setting, values);
}
void PlayerModelSettingsHost::enable()
{
    m_model.enable();
}
PlayerLayoutMode PlayerModelSettingsHost::effectiveLayoutMode() const
{
    return m_model.effectiveLayoutMode();
}
void PlayerModelSettingsHost::selectLayout(PlayerLayoutMode mode)
{
    m_model.selectLayout(mode);
}
bool PlayerModelSettingsHost::showLyrics() const
{
    return m_model.showLyrics();
}
void PlayerModelSettingsHost::setShowLyrics(bool value)
{
    m_model.setShowLyrics(value);
}
bool PlayerModelSettingsHost::mediaControlsVisible() const
{
    return m_model.mediaControlsVisible();
}
void PlayerModelSettingsHost::setMediaControlsVisible(bool value)
{
    m_model.setMediaControlsVisible(value);
}
bool PlayerModelSettingsHost::pinned() const
{
    return m_model.pinned();
}
void PlayerModelSettingsHost::setPinned(bool value)
{
    m_model.setPinned(value);
}
// The optional can be empty, so callers test it before reading a song from it.
const std::optional<MusicSnapshot>& PlayerModelSettingsHost::snapshot() const
{
    return m_model.snapshot();
}
bool PlayerModelSettingsHost::wordByWordEnabled() const
{
    return m_model.wordByWordEnabled();
}
void PlayerModelSettingsHost::setWordByWordEnabled(bool value)
{
    m_model.setWordByWordEnabled(value);
}
double PlayerModelSettingsHost::cinemaFontScale() const
{
    return m_model.cinemaFontScale();
}
void PlayerModelSettingsHost::setCinemaFontScale(double value)
{
    m_model.setCinemaFontScale(value);
}
QString PlayerModelSettingsHost::lyricsDiagnosticStatus() const
{
    return m_model.lyricsDiagnosticStatus();
}
void PlayerModelSettingsHost::reloadLyrics(bool forceCatalogRefresh)
{
    m_model.reloadLyrics(forceCatalogRefresh);
}
QString PlayerModelSettingsHost::artworkStatus() const
{
    return m_model.artworkStatus();
}
void PlayerModelSettingsHost::reloadArtwork()
{
    m_model.reloadArtwork();
}
bool PlayerModelSettingsHost::usesLyricsBackend() const
{
    return m_model.usesLyricsBackend();
}
bool PlayerModelSettingsHost::spicyKeySaved() const
{
    return m_model.spicyKeySaved();
}
void PlayerModelSettingsHost::saveSpicyKey(const QString& key)
{
    m_model.saveSpicyKey(key);
}
void PlayerModelSettingsHost::removeSpicyKey()
{
    m_model.removeSpicyKey();
}
void PlayerModelSettingsHost::refreshSpicyKeyStatus()
{
    m_model.refreshSpicyKeyStatus();
}
void PlayerModelSettingsHost::setSpicyTrackLink(const QString& text)
{
    m_model.setSpicyTrackLink(text);
}

} // namespace vt

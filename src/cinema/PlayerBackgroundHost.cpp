/*
 * Lets the player background read the live model through the BackgroundHost interface. The getters
 * keep no copies but ask the model on each call, so a listener that reads back after changed sees
 * the current state. The model is held by reference and has to outlive this host.
 */
#include "PlayerBackgroundHost.h"

#include "model/PlayerModel.h"

namespace vt {

PlayerBackgroundHost::PlayerBackgroundHost(PlayerModel& model, QObject* parent)
    : BackgroundHost(parent), m_model(model), m_changes([this] { emit changed(); })
{
    // The preferences announce their changes on an object of their own, so they need a connection
    // beside the model's.
    connect(&model.preferences(), &PlayerPreferences::changed, &m_changes, &ChangeCoalescer::schedule);
    for (auto signal :
         {&PlayerModel::snapshotChanged, &PlayerModel::sleepingChanged, &PlayerModel::solidArtworkColorChanged,
          &PlayerModel::artworkChanged, &PlayerModel::paletteChanged, &PlayerModel::widgetVisibleChanged}) {
        connect(&model, signal, &m_changes, &ChangeCoalescer::schedule);
    }
}

const StoredPlayerSettings& PlayerBackgroundHost::preferences() const
{
    return m_model.settings();
}

bool PlayerBackgroundHost::hasSong() const
{
    return m_model.snapshot().has_value();
}

QColor PlayerBackgroundHost::solidArtworkColor() const
{
    return m_model.solidArtworkColor();
}

const std::optional<QImage>& PlayerBackgroundHost::artwork() const
{
    return m_model.artwork();
}

ArtworkPalette PlayerBackgroundHost::palette() const
{
    return m_model.palette();
}

bool PlayerBackgroundHost::isPlaying() const
{
    return m_model.isPlaying();
}

bool PlayerBackgroundHost::widgetVisible() const
{
    return m_model.widgetVisible();
}

} // namespace vt

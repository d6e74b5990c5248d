#include "PlayerBackgroundHost.h"

#include "model/PlayerModel.h"

namespace vt {

PlayerBackgroundHost::PlayerBackgroundHost(PlayerModel& model, QObject* parent)
    : BackgroundHost(parent), m_model(model), m_changes([this] { emit changed(); })
{
    for (auto signal : {&PlayerModel::widgetBackgroundChanged, &PlayerModel::snapshotChanged,
                        &PlayerModel::sleepingChanged, &PlayerModel::solidArtworkColorChanged,
                        &PlayerModel::dynamicBackgroundDimChanged, &PlayerModel::dynamicBackgroundSaturationChanged,
                        &PlayerModel::backgroundFrameRateChanged, &PlayerModel::artworkChanged,
                        &PlayerModel::paletteChanged, &PlayerModel::dynamicGlassToneChanged,
                        &PlayerModel::widgetVisibleChanged}) {
        connect(&model, signal, &m_changes, &ChangeCoalescer::schedule);
    }
}

WidgetBackground PlayerBackgroundHost::effectiveWidgetBackground() const
{
    return m_model.effectiveWidgetBackground();
}

bool PlayerBackgroundHost::hasSong() const
{
    return m_model.snapshot().has_value();
}

QColor PlayerBackgroundHost::solidArtworkColor() const
{
    return m_model.solidArtworkColor();
}

double PlayerBackgroundHost::dynamicBackgroundDim() const
{
    return m_model.dynamicBackgroundDim();
}

double PlayerBackgroundHost::dynamicBackgroundSaturation() const
{
    return m_model.dynamicBackgroundSaturation();
}

BackgroundFrameRate PlayerBackgroundHost::backgroundFrameRate() const
{
    return m_model.backgroundFrameRate();
}

const std::optional<QImage>& PlayerBackgroundHost::artwork() const
{
    return m_model.artwork();
}

ArtworkPalette PlayerBackgroundHost::palette() const
{
    return m_model.palette();
}

DynamicGlassTone PlayerBackgroundHost::dynamicGlassTone() const
{
    return m_model.dynamicGlassTone();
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

#pragma once

#include "BackgroundHost.h"

#include "core/ChangeCoalescer.h"

namespace vt {

class PlayerModel;

// The player background's host over the live player model: the model's
// change signals of one turn arrive as one `changed`.
class PlayerBackgroundHost final : public BackgroundHost {
    Q_OBJECT
public:
    explicit PlayerBackgroundHost(PlayerModel& model, QObject* parent = nullptr);

    const StoredPlayerSettings& preferences() const override;
    bool hasSong() const override;
    QColor solidArtworkColor() const override;
    const std::optional<QImage>& artwork() const override;
    ArtworkPalette palette() const override;
    bool isPlaying() const override;
    bool widgetVisible() const override;

private:
    PlayerModel& m_model;
    ChangeCoalescer m_changes;
};

} // namespace vt

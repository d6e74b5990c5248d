#pragma once

#include "cinema/BackgroundHost.h"
#include "core/AppBrand.h"
#include "core/MusicSnapshot.h"
#include "model/StoredPlayerSettings.h"

namespace vt::test {

// A background host whose values the test sets; `notify()` announces them.
// (No Q_OBJECT: the shared test library must not need the cinema library's
// meta-objects.)
class FakeBackgroundHost final : public BackgroundHost {
public:
    const StoredPlayerSettings& preferences() const override { return stored; }
    bool hasSong() const override { return song; }
    QColor solidArtworkColor() const override { return solidColor; }
    const std::optional<QImage>& artwork() const override { return image; }
    ArtworkPalette palette() const override { return colours; }
    bool isPlaying() const override { return song && playing; }
    bool widgetVisible() const override { return visible; }

    void notify() { emit changed(); }

    // The model's starting values.
    StoredPlayerSettings stored;
    bool song = false;
    QColor solidColor = AppBrand::electricBlue();
    std::optional<QImage> image;
    ArtworkPalette colours = AppBrand::palette();
    bool playing = true;
    bool visible = true;
};

} // namespace vt::test

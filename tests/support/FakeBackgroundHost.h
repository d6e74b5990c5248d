#pragma once

#include "cinema/BackgroundHost.h"
#include "core/AppBrand.h"
#include "core/MusicSnapshot.h"

namespace vt::test {

// A background host whose values the test sets; `notify()` announces them.
// (No Q_OBJECT: the shared test library must not need the cinema library's
// meta-objects.)
class FakeBackgroundHost final : public BackgroundHost {
public:
    WidgetBackground effectiveWidgetBackground() const override { return style; }
    bool hasSong() const override { return song; }
    QColor solidArtworkColor() const override { return solidColor; }
    double dynamicBackgroundDim() const override { return dim; }
    double dynamicBackgroundSaturation() const override { return saturation; }
    BackgroundFrameRate backgroundFrameRate() const override { return frameRate; }
    const std::optional<QImage>& artwork() const override { return image; }
    ArtworkPalette palette() const override { return colours; }
    DynamicGlassTone dynamicGlassTone() const override { return tone; }
    bool isPlaying() const override { return song && playing; }
    bool widgetVisible() const override { return visible; }

    void notify() { emit changed(); }

    // The model's starting values.
    WidgetBackground style = WidgetBackground::dynamic;
    bool song = false;
    QColor solidColor = AppBrand::electricBlue();
    double dim = 0.15;
    double saturation = 4;
    BackgroundFrameRate frameRate = BackgroundFrameRate::fps60;
    std::optional<QImage> image;
    ArtworkPalette colours = AppBrand::palette();
    DynamicGlassTone tone = DynamicGlassTone::black;
    bool playing = true;
    bool visible = true;
};

} // namespace vt::test

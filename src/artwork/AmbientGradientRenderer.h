#pragma once

#include "core/ArtworkPalette.h"

#include "raster/SoftImage.h"

#include <QImage>
#include <QSize>

#include <array>
#include <vector>

class QPainter;

namespace vt {

// What the ambient background shows: the blurred cover, or without one four
// soft colour fields in the palette's colours over its base colour; a thin
// shade and, with the fields, a vignette of strength `intensity`.
struct AmbientLook {
    // The blurred texture (BlurredArtworkTexture); null shows the fields.
    QImage cover;
    ArtworkPalette palette;
    double intensity = 0;
};

// One moment of the ambient background.
struct AmbientState {
    AmbientLook look;
    // A change in progress: `previous` fades into `look` as `fade` runs from
    // 0 to 1; at 1 only `look` is drawn.
    AmbientLook previous;
    double fade = 1;
    // Seed of the field motion, seconds.
    double phaseOrigin = 0;
    // Still positions, no drift.
    bool reducedMotion = false;
};

// Draws the ambient background analytically at a motion time: the fields
// circle with a period of 2π / 0.38 s and the cover sways through one turn in
// 24 s. It renders into reused images at a quarter of the target's size and
// scales the result up smoothly, so a frame allocates nothing once the size
// is known.
class AmbientGradientRenderer {
public:
    static constexpr double fieldPeriod = 16.534698176788385;
    static constexpr double coverPeriod = 24;
    // Steps of a field's colour from its centre out to its radius.
    static constexpr int rampSteps = 1024;

    struct Field {
        // Centre in unit coordinates of the area, and radius in its pixels.
        double x = 0;
        double y = 0;
        double radius = 0;
    };

    // Field k (0...3) at motion `time` for an area of `size`; reduced motion
    // leaves every sine out.
    static Field field(int k, const QSizeF& size, double phaseOrigin, double time, bool reducedMotion);

    // The cover's sway at motion `time`: a translation of the cover's centre
    // in pixels and a rotation about it in radians.
    struct Sway {
        double dx = 0;
        double dy = 0;
        double angle = 0;
    };
    static Sway sway(const QSizeF& size, double time, bool reducedMotion);

    // Renders for a target of `size` into the reused small image
    // (SoftImage::renderedSize) and gives it.
    const QImage& render(const QSize& size, const AmbientState& state, double time);
    // The image of the last render.
    const QImage& rendered() const { return m_frame; }
    // Renders and fills `size` from the painter's origin.
    void paint(QPainter& painter, const QSize& size, const AmbientState& state, double time);

private:
    // The fields' colour ramps for one look, kept while its colours stay.
    struct Ramps {
        void update(const AmbientLook& look);
        std::array<std::array<quint32, rampSteps>, 4> fields{};
        QRgb secondary = 0;
        QRgb accent = 0;
        double intensity = 0;
        bool valid = false;
    };

    void renderLook(QImage& target, Ramps& ramps, const QSize& size, const AmbientLook& look, const AmbientState& state,
                    double time);

    QImage m_frame;
    // The new look while it fades in over the old one.
    QImage m_incoming;
    SoftImage m_scaler;
    // The look's and, while fading, the previous look's.
    Ramps m_ramps[2];
    // Each field's squared horizontal distance per column, over its radius.
    std::vector<float> m_across;
};

} // namespace vt

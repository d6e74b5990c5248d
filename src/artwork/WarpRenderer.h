#pragma once

#include "raster/SoftImage.h"

#include <QImage>
#include <QSize>

#include <array>
#include <vector>

class QPainter;

namespace vt {

class ImageAllocation;

// One moment of the warp background: the prepared cover (WarpRenderer::prepare),
// the cover it replaces while `fade` runs from 0 to 1, and the renderer's time.
struct WarpState {
    QImage cover;
    QImage previous;
    double fade = 1;
};

// Draws a prepared cover through a slowly moving domain warp: every pixel
// samples the cover at a place pushed aside by a sum of time-varying sines,
// rendered at a quarter of the target's size into reused images and scaled
// up smoothly with a little dither noise against banding (SoftImage).
class WarpRenderer {
public:
    // Side of a prepared cover in pixels.
    static constexpr int side = 64;
    static constexpr int blurPasses = 8;
    // The field is so soft that the default window's grid, this many samples
    // across the longer side, shows it all: a larger target samples its
    // grid halved as long as it keeps that many, and doubles it back up
    // smoothly, so the warp's sampling does not grow with the window's area.
    static constexpr int sampledSide = 80;

    // `finestSide` replaces sampledSide (tests compare with the finest grid).
    explicit WarpRenderer(int finestSide = sampledSide) : m_sampledSide(finestSide) {}

    // Per cover: the downscale, the saturation (the background palette's
    // rule) and the blur passes; an opaque side × side image, null for an
    // empty cover.
    static QImage prepare(const QImage& cover, double saturation);

    // Fills `target` (RGB32, any size) with the state at `time` seconds of
    // the renderer's clock: the cover is so blurred that sampling at half
    // the target's side (or coarser, above) and doubling that smoothly looks
    // the same. Nothing is allocated once the size is known. False where
    // there was no memory for its samples: the target is left as it was.
    bool render(QImage& target, const WarpState& state, double time);

    // Renders at a quarter of `size` and draws it scaled up from the
    // painter's origin.
    void paint(QPainter& painter, const QSize& size, const WarpState& state, double time);

    // How many times the grid at half the side of a target of `size` is
    // halved again before sampling.
    int coarserGrids(const QSize& size) const;

private:
    // Where a grid's samples lie in the area, in its pixels: sample i at
    // first + spacing × i along each axis.
    struct Grid {
        double first = 1;
        double spacing = 2;
        bool operator==(const Grid&) const = default;
    };
    // Samples the warped cover for an area of `area` at every pixel of
    // `target`, placed by `grid`.
    void sampleWarp(QImage& target, const QSize& area, const Grid& grid, const WarpState& state, double time);
    void prepareTables(int width, int height, const QSize& area, const Grid& grid, double time);
    // Fills the half-side image from a sampled coarser grid, doubling it
    // `levels` times; false where a grid found no memory.
    bool sampleCoarse(const QSize& area, int levels, const WarpState& state, double time, ImageAllocation& allocation);
    int m_sampledSide;
    // Per warp term: the amplitude-weighted sines then cosines of its column
    // part for every column, and the cosine and sine of its row part for
    // every row, so a pixel's offset is a few products.
    std::vector<float> m_columns;
    std::vector<float> m_columnBase;
    QSize m_tableSize;
    QSize m_tableGridSize;
    Grid m_tableGrid;
    std::vector<float> m_rows;
    // Each column's place on the cover before the warp.
    std::vector<float> m_places;
    // One row's horizontal then vertical places, in texture units and in
    // fixed point.
    std::vector<float> m_offsets;
    std::vector<int> m_fixed;
    // A cover's texels with their channels widened, redone for a new cover.
    struct WideTexture {
        void update(const QImage& texture);
        qint64 key = 0;
        std::vector<quint64> texels;
    };
    WideTexture m_cover;
    WideTexture m_previous;
    // The sampled image at half the target's side, and one row between two
    // of its rows.
    QImage m_half;
    std::vector<quint32> m_line;
    // The coarser grids, the sampled one last; each doubles into the one
    // before it (the first into m_half) with a sample beyond each edge, so
    // no border repeats inside the area.
    std::vector<QImage> m_coarse;
    std::vector<quint32> m_doubled;
    QImage m_frame;
    SoftImage m_scaler;
};

} // namespace vt

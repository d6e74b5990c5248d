#include "WarpRenderer.h"

#include "BackgroundArtworkPalette.h"

#include "core/Logging.h"
#include "raster/GaussianBlur.h"
#include "raster/ImageAllocation.h"
#include "raster/PackedPixel.h"
#include "raster/WideLoops.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// One sine of the offset field: amplitude × sin(α u + β v + ω τ + φ), in
// texture units, with u and v the place in the area from 0 to 1.
struct WarpTerm {
    float alpha;
    float beta;
    float omega;
    float phase;
    float amplitude;
};

// Three terms push horizontally, three vertically.
constexpr std::array<WarpTerm, 6> terms{{
    {2.0f, 3.0f, 0.9f, 0.0f, 0.11f},
    {-3.5f, 2.2f, -0.7f, 1.3f, 0.07f},
    {1.2f, -5.0f, 1.3f, 2.4f, 0.035f},
    {3.1f, 1.7f, -0.8f, 0.6f, 0.11f},
    {2.4f, -3.3f, 1.1f, 2.2f, 0.07f},
    {-5.2f, 1.4f, -1.2f, 4.1f, 0.035f},
}};
constexpr int termCount = int(terms.size());

// The renderer's time runs the field at this rate.
constexpr double timeScale = 0.2;
// The share of the cover seen across the area's longer side; the rest is
// room for the warp before edge pixels repeat.
constexpr double zoom = 0.8;
constexpr double blurDeviation = 1.5;

// The last place that has a texel to its right and below, texel units × 256.
constexpr int sampleLimit = (WarpRenderer::side - 1) * 256 - 1;

// A pixel with each channel in 16 bits of its own, ready to be weighed.
inline quint64 widened(quint32 pixel)
{
    quint64 value = pixel;
    value = (value | (value << 16)) & 0x0000ffff0000ffffull;
    return (value | (value << 8)) & 0x00ff00ff00ff00ffull;
}

// A blended pixel: its four channels in 32-bit lanes. The sampling is
// written for SSE2 alone, which every x86-64 processor runs: it has no
// portable twin for the switch to choose.
using Blend = __m128i;

// a × (256 − weight) + b × weight, over 256, of 16-bit values at most 255
// held in the low and high halves of each 32-bit lane.
inline __m128i weighPairs(__m128i pairs, int weight)
{
    return _mm_srli_epi32(_mm_madd_epi16(pairs, _mm_set1_epi32((weight << 16) | (256 - weight))), 8);
}

// Weight 0...256 gives a...b.
inline Blend lerpBlend(Blend a, Blend b, int weight)
{
    return weighPairs(_mm_or_si128(a, _mm_slli_epi32(b, 16)), weight);
}

// Bilinear sample of widened texels at (fx, fy), texel units × 256 within
// 0...sampleLimit, so both neighbours always exist: a texel and its right
// neighbour are one load.
inline Blend sample(const quint64* texels, int fx, int fy)
{
    constexpr int side = WarpRenderer::side;
    const quint64* row0 = texels + (fy >> 8) * side + (fx >> 8);
    const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0));
    const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + side));
    // Each channel's top and bottom side by side: the left texel's, then
    // the right one's, blended down, then across.
    const __m128i left = weighPairs(_mm_unpacklo_epi16(top, bottom), fy & 0xff);
    const __m128i right = weighPairs(_mm_unpackhi_epi16(top, bottom), fy & 0xff);
    return lerpBlend(left, right, fx & 0xff);
}

inline quint32 packed(Blend blend)
{
    const __m128i words = _mm_packs_epi32(blend, blend);
    return quint32(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

} // namespace

void WarpRenderer::WideTexture::update(const QImage& texture)
{
    if (key == texture.cacheKey() && !texels.empty()) {
        return;
    }
    key = texture.cacheKey();
    const quint32* source = reinterpret_cast<const quint32*>(texture.constBits());
    texels.resize(size_t(side) * side);
    for (size_t i = 0; i < texels.size(); ++i) {
        texels[i] = widened(source[i]);
    }
}

namespace {

// offsets[x] += first[x] × a + second[x] × b over `count` places. The wide
// twin pays: with this loop portable a frame for a 640 × 440 window, about
// 0.035 ms of processor time (RasterLoopsBench), takes 0.008 ms more (median
// of 8 paired rounds, slower in 7).
void addTerm(float* offsets, const float* first, const float* second, float a, float b, int count)
{
    int x = 0;
    const int wide = WideLoops::enabled() ? count : 0;
    const __m128 va = _mm_set1_ps(a);
    const __m128 vb = _mm_set1_ps(b);
    for (; x + 4 <= wide; x += 4) {
        const __m128 sum =
            _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(first + x), va), _mm_mul_ps(_mm_loadu_ps(second + x), vb));
        _mm_storeu_ps(offsets + x, _mm_add_ps(_mm_loadu_ps(offsets + x), sum));
    }
    for (; x < count; ++x) {
        offsets[x] += first[x] * a + second[x] * b;
    }
}

// Texture places to clamped fixed point: place × scale − 128, in
// 0...sampleLimit. The wide twin pays a little: with this loop portable a
// frame for a 640 × 440 window, about 0.035 ms, takes 0.005 ms more (median
// of 14 paired rounds, slower in 9).
void toFixed(int* out, const float* places, float scale, int count)
{
    int x = 0;
    const int wide = WideLoops::enabled() ? count : 0;
    const __m128 factor = _mm_set1_ps(scale);
    const __m128 half = _mm_set1_ps(128);
    const __m128 zero = _mm_setzero_ps();
    const __m128 limit = _mm_set1_ps(float(sampleLimit));
    for (; x + 4 <= wide; x += 4) {
        const __m128 fixed = _mm_sub_ps(_mm_mul_ps(_mm_loadu_ps(places + x), factor), half);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(fixed, zero), limit)));
    }
    for (; x < count; ++x) {
        out[x] = int(std::clamp(places[x] * scale - 128, 0.0f, float(sampleLimit)));
    }
}

// Doubles a row of `count` + 1 pixels into 2 × `count`: target pixels 2i
// and 2i + 1 lie a quarter and three quarters of the way from source pixel
// i to i + 1. The wide twin pays: with this loop portable a frame takes
// 0.022 ms more (3 of 3 paired rounds).
void doubleBetween(quint32* out, const quint32* in, int count)
{
    int i = 0;
    const int wide = WideLoops::enabled() ? count : 0;
    for (; i + 4 <= wide; i += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 1));
        const __m128i middle = _mm_avg_epu8(a, b);
        const __m128i nearA = _mm_avg_epu8(a, middle);
        const __m128i nearB = _mm_avg_epu8(b, middle);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi32(nearA, nearB));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 4), _mm_unpackhi_epi32(nearA, nearB));
    }
    for (; i < count; ++i) {
        const quint32 middle = PackedPixel::averageUp(in[i], in[i + 1]);
        out[2 * i] = PackedPixel::averageUp(in[i], middle);
        out[2 * i + 1] = PackedPixel::averageUp(in[i + 1], middle);
    }
}

// Doubles a row of `count` pixels from ⌈count / 2⌉: target pixel 2i + 1
// lies a quarter of the way from source pixel i to i + 1, 2i + 2 three
// quarters; the first and an even row's last repeat the border.
void doubleRow(quint32* out, const quint32* in, int count)
{
    const int sources = (count + 1) / 2;
    out[0] = in[0];
    doubleBetween(out + 1, in, sources - 1);
    if (count % 2 == 0) {
        out[count - 1] = in[sources - 1];
    }
}

// A row a quarter of the way from `near` to `far`. It rounds down, where
// doubleRow rounds up, so the two cancel. The wide twin pays a little:
// with this loop portable a frame takes 0.005 ms more (median of 14 paired
// rounds, slower in 11).
void quarterRow(quint32* out, const quint32* near, const quint32* far, int count)
{
    int x = 0;
    const int wide = WideLoops::enabled() ? count : 0;
    const __m128i ones = _mm_set1_epi32(-1);
    for (; x + 4 <= wide; x += 4) {
        const __m128i a = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(near + x)), ones);
        const __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(far + x)), ones);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_xor_si128(_mm_avg_epu8(a, _mm_avg_epu8(a, b)), ones));
    }
    for (; x < count; ++x) {
        out[x] = PackedPixel::averageDown(near[x], PackedPixel::averageDown(near[x], far[x]));
    }
}

} // namespace

QImage WarpRenderer::prepare(const QImage& cover, double saturation)
{
    if (cover.isNull() || cover.width() <= 0 || cover.height() <= 0) {
        return {};
    }
    // The middle of the cover, filling the square.
    const QImage scaled = cover.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage texture(side, side, QImage::Format_RGB32);
    if (scaled.isNull() || texture.isNull()) {
        return {};
    }
    texture.fill(Qt::black);
    {
        QPainter painter(&texture);
        painter.drawImage(QPoint((side - scaled.width()) / 2, (side - scaled.height()) / 2), scaled);
    }
    BackgroundArtworkPalette::saturate(texture, saturation);
    GaussianBlur blur(blurDeviation);
    for (int pass = 0; pass < blurPasses; ++pass) {
        blur.apply(texture);
    }
    return texture;
}

void WarpRenderer::prepareTables(int width, int height, const QSize& area, const Grid& grid, double time)
{
    if (m_tableSize != area || m_tableGridSize != QSize(width, height) || m_tableGrid != grid) {
        // What does not move: the sines of each term's column and row parts,
        // and each column's place on the cover before the warp. On the
        // finest grid sampled pixel x stands for the area's pixels 2x and
        // 2x + 1.
        m_tableSize = area;
        m_tableGridSize = QSize(width, height);
        m_tableGrid = grid;
        m_columnBase.resize(size_t(termCount) * 2 * size_t(width));
        m_columns.resize(m_columnBase.size());
        m_rows.resize(size_t(termCount) * 2 * size_t(height));
        m_offsets.resize(2 * size_t(width));
        m_fixed.resize(2 * size_t(width));
        m_places.resize(size_t(width));
        const double longer = std::max(area.width(), area.height());
        const double span = zoom * area.width() / longer;
        for (int x = 0; x < width; ++x) {
            m_places[size_t(x)] = float(0.5 + ((grid.first + grid.spacing * x) / area.width() - 0.5) * span);
        }
        for (int i = 0; i < termCount; ++i) {
            const WarpTerm& term = terms[size_t(i)];
            float* sines = m_columnBase.data() + size_t(i) * 2 * size_t(width);
            float* cosines = sines + width;
            for (int x = 0; x < width; ++x) {
                const double p = term.alpha * (grid.first + grid.spacing * x) / area.width();
                sines[x] = float(std::sin(p));
                cosines[x] = float(std::cos(p));
            }
            float* rows = m_rows.data() + size_t(i) * 2 * size_t(height);
            for (int y = 0; y < height; ++y) {
                const double q = term.beta * (grid.first + grid.spacing * y) / area.height();
                rows[2 * y] = float(std::cos(q));
                rows[2 * y + 1] = float(std::sin(q));
            }
        }
    }
    // Each term's time shifts its column part: sin(a + t) and cos(a + t)
    // from the stored sin a and cos a.
    const double tau = time * timeScale;
    for (int i = 0; i < termCount; ++i) {
        const WarpTerm& term = terms[size_t(i)];
        const double shift = term.omega * tau + term.phase;
        const float sine = float(term.amplitude * std::sin(shift));
        const float cosine = float(term.amplitude * std::cos(shift));
        const float* baseSines = m_columnBase.data() + size_t(i) * 2 * size_t(width);
        const float* baseCosines = baseSines + width;
        float* sines = m_columns.data() + size_t(i) * 2 * size_t(width);
        float* cosines = sines + width;
        for (int x = 0; x < width; ++x) {
            sines[x] = baseSines[x] * cosine + baseCosines[x] * sine;
            cosines[x] = baseCosines[x] * cosine - baseSines[x] * sine;
        }
    }
}

bool WarpRenderer::render(QImage& target, const WarpState& state, double time)
{
    if (target.isNull() || target.depth() != 32) {
        return false;
    }
    const bool hasCover = state.cover.size() == QSize(side, side) && state.cover.depth() == 32;
    if (!hasCover) {
        target.fill(Qt::black);
        return true;
    }
    // The cover is blurred far beyond its texels and the warp moves slowly
    // across the area, so half the target's side is sampled and doubled.
    const QSize half((target.width() + 1) / 2, (target.height() + 1) / 2);
    static ImageAllocation allocation(vtArtwork, "a warped background's samples");
    if (m_half.size() != half) {
        m_half = QImage(half, QImage::Format_RGB32);
        m_line.resize(size_t(half.width()));
        if (!allocation.holds(m_half, half)) {
            return false;
        }
    }
    if (const int levels = coarserGrids(target.size())) {
        if (!sampleCoarse(target.size(), levels, state, time, allocation)) {
            m_coarse.clear();
            return false;
        }
    } else {
        sampleWarp(m_half, target.size(), Grid(), state, time);
    }
    const auto halfRow = [&](int row) { return reinterpret_cast<const quint32*>(m_half.constScanLine(row)); };
    for (int y = 0; y < target.height(); ++y) {
        // Rows double as the pixels across do.
        const int upper = (y - 1) / 2;
        const quint32* row = halfRow(std::max(upper, 0));
        if (y > 0 && upper + 1 < half.height()) {
            const bool nearUpper = y % 2 == 1;
            quarterRow(m_line.data(), halfRow(nearUpper ? upper : upper + 1), halfRow(nearUpper ? upper + 1 : upper),
                       half.width());
            row = m_line.data();
        }
        doubleRow(reinterpret_cast<quint32*>(target.scanLine(y)), row, target.width());
    }
    return true;
}

int WarpRenderer::coarserGrids(const QSize& size) const
{
    const int longer = std::max(size.width(), size.height());
    int levels = 0;
    // The half grid's side halved once more per level, rounded up.
    while (levels < 16 && (longer + (4 << levels) - 1) / (4 << levels) >= m_sampledSide) {
        ++levels;
    }
    return levels;
}

bool WarpRenderer::sampleCoarse(const QSize& area, int levels, const WarpState& state, double time,
                                ImageAllocation& allocation)
{
    // Each grid's samples lie halfway between its finer neighbour's pairs:
    // one with spacing s at s × (i − ½) doubles into s / 2 × (i − ½), and
    // the first grid's doubling, its first pixel left out, gives the half
    // grid's 2i + 1. So every pixel of the half grid lies between samples.
    if (int(m_coarse.size()) != levels) {
        m_coarse.assign(size_t(levels), QImage());
    }
    QSize size = m_half.size();
    int skip = 1;
    for (QImage& grid : m_coarse) {
        size = QSize((size.width() + skip + 1) / 2 + 1, (size.height() + skip + 1) / 2 + 1);
        skip = 0;
        if (grid.size() != size) {
            grid = QImage(size, QImage::Format_RGB32);
            if (!allocation.holds(grid, size)) {
                return false;
            }
        }
    }
    m_doubled.resize(2 * size_t(m_coarse.front().width()));
    m_line.resize(std::max(m_line.size(), size_t(m_coarse.front().width())));
    const double spacing = double(4 << (levels - 1));
    sampleWarp(m_coarse.back(), area, Grid{-spacing / 2, spacing}, state, time);
    for (int level = levels - 1; level >= 0; --level) {
        const QImage& from = m_coarse[size_t(level)];
        QImage& to = level > 0 ? m_coarse[size_t(level) - 1] : m_half;
        const int first = level > 0 ? 0 : 1;
        const auto row = [&](int y) { return reinterpret_cast<const quint32*>(from.constScanLine(y)); };
        for (int y = 0; y < to.height(); ++y) {
            // Padded row k lies a quarter of the way from row k / 2 towards
            // the next when even, from the next towards it when odd.
            const int k = y + first;
            const int pair = k / 2;
            const bool nearUpper = k % 2 == 0;
            quarterRow(m_line.data(), row(nearUpper ? pair : pair + 1), row(nearUpper ? pair + 1 : pair), from.width());
            doubleBetween(m_doubled.data(), m_line.data(), from.width() - 1);
            std::copy_n(m_doubled.data() + first, to.width(), reinterpret_cast<quint32*>(to.scanLine(y)));
        }
    }
    return true;
}

void WarpRenderer::sampleWarp(QImage& target, const QSize& area, const Grid& grid, const WarpState& state, double time)
{
    const int width = target.width();
    const int height = target.height();
    const bool fading = state.fade < 1 && state.previous.size() == QSize(side, side) && state.previous.depth() == 32;
    const int fadeWeight = std::clamp(int(std::lround(state.fade * 256)), 0, 256);
    m_cover.update(state.cover);
    if (fading) {
        m_previous.update(state.previous);
    }
    const quint64* cover = m_cover.texels.data();
    const quint64* previous = m_previous.texels.data();

    prepareTables(width, height, area, grid, time);
    // Aspect fill: the longer side sees `zoom` of the cover.
    const double longer = std::max(area.width(), area.height());
    const float spanY = float(zoom * area.height() / longer);
    const float toTexels = float(side * 256);

    for (int y = 0; y < height; ++y) {
        quint32* out = reinterpret_cast<quint32*>(target.scanLine(y));
        const float v = float(grid.first + grid.spacing * y) / float(area.height());
        // The row's places, term by term: each offset is a column table
        // times the row's cosine and sine.
        float* placeX = m_offsets.data();
        float* placeY = placeX + width;
        std::copy(m_places.begin(), m_places.end(), placeX);
        std::fill(placeY, placeY + width, 0.5f + (v - 0.5f) * spanY);
        for (int i = 0; i < termCount; ++i) {
            const float* sines = m_columns.data() + size_t(i) * 2 * size_t(width);
            const float rowCos = m_rows[size_t(i) * 2 * size_t(height) + 2 * size_t(y)];
            const float rowSin = m_rows[size_t(i) * 2 * size_t(height) + 2 * size_t(y) + 1];
            addTerm(i < termCount / 2 ? placeX : placeY, sines, sines + width, rowCos, rowSin, width);
        }
        int* fixedX = m_fixed.data();
        int* fixedY = fixedX + width;
        toFixed(fixedX, placeX, toTexels, width);
        toFixed(fixedY, placeY, toTexels, width);
        for (int x = 0; x < width; ++x) {
            Blend pixel = sample(cover, fixedX[x], fixedY[x]);
            if (fading) {
                pixel = lerpBlend(sample(previous, fixedX[x], fixedY[x]), pixel, fadeWeight);
            }
            out[x] = 0xff000000u | packed(pixel);
        }
    }
}

void WarpRenderer::paint(QPainter& painter, const QSize& size, const WarpState& state, double time)
{
    if (size.isEmpty()) {
        return;
    }
    const QSize small = SoftImage::renderedSize(size);
    if (m_frame.size() != small) {
        static ImageAllocation allocation(vtArtwork, "a warped background frame");
        m_frame = QImage(small, QImage::Format_RGB32);
        if (!allocation.holds(m_frame, small)) {
            return;
        }
    }
    if (render(m_frame, state, time)) {
        m_scaler.drawScaledUp(painter, size, m_frame);
    }
}

} // namespace vt

#include "WarpRenderer.h"

#include "BackgroundArtworkPalette.h"
#include "GaussianBlur.h"
#include "PackedPixel.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Bilinear sample at (fx, fy), texel units × 256, clamped to the texture:
// the border repeats outward.
inline quint32 sample(const quint32* texels, int fx, int fy)
{
    constexpr int side = WarpRenderer::side;
    constexpr int limit = (side - 1) * 256;
    fx = std::clamp(fx, 0, limit);
    fy = std::clamp(fy, 0, limit);
    // The last texel is reached as the far end of the one before it, so
    // both neighbours always exist.
    const int x0 = std::min(fx >> 8, side - 2);
    const int y0 = std::min(fy >> 8, side - 2);
    const quint32 wx = quint32(fx - x0 * 256);
    const quint32 wy = quint32(fy - y0 * 256);
    const quint32* row0 = texels + y0 * side + x0;
    const quint32* row1 = row0 + side;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1)), zero);
    // 16-bit lanes: the left and right texels, each first blended down.
    const __m128i vertical = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(short(256 - wy))),
                                                          _mm_mullo_epi16(bottom, _mm_set1_epi16(short(wy)))),
                                            8);
    const __m128i across = _mm_mullo_epi16(vertical, _mm_set_epi16(short(wx), short(wx), short(wx), short(wx),
                                                                   short(256 - wx), short(256 - wx), short(256 - wx),
                                                                   short(256 - wx)));
    const __m128i sum = _mm_srli_epi16(_mm_add_epi16(across, _mm_srli_si128(across, 8)), 8);
    return quint32(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
#else
    return PackedPixel::lerp(PackedPixel::lerp(row0[0], row0[1], wx), PackedPixel::lerp(row1[0], row1[1], wx), wy);
#endif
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

void WarpRenderer::prepareTables(int width, int height, double time)
{
    if (m_tableSize != QSize(width, height)) {
        // What does not move: the sines of each term's column and row parts.
        m_tableSize = QSize(width, height);
        m_columnBase.resize(size_t(termCount) * 2 * size_t(width));
        m_columns.resize(m_columnBase.size());
        m_rows.resize(size_t(termCount) * 2 * size_t(height));
        m_offsets.resize(2 * size_t(width));
        for (int i = 0; i < termCount; ++i) {
            const WarpTerm& term = terms[size_t(i)];
            float* base = m_columnBase.data() + size_t(i) * 2 * size_t(width);
            for (int x = 0; x < width; ++x) {
                const double p = term.alpha * (x + 0.5) / width;
                base[2 * x] = float(std::sin(p));
                base[2 * x + 1] = float(std::cos(p));
            }
            float* rows = m_rows.data() + size_t(i) * 2 * size_t(height);
            for (int y = 0; y < height; ++y) {
                const double q = term.beta * (y + 0.5) / height;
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
        const float* base = m_columnBase.data() + size_t(i) * 2 * size_t(width);
        float* columns = m_columns.data() + size_t(i) * 2 * size_t(width);
        for (int x = 0; x < width; ++x) {
            columns[2 * x] = base[2 * x] * cosine + base[2 * x + 1] * sine;
            columns[2 * x + 1] = base[2 * x + 1] * cosine - base[2 * x] * sine;
        }
    }
}

void WarpRenderer::render(QImage& target, const WarpState& state, double time)
{
    const int width = target.width();
    const int height = target.height();
    if (target.isNull() || target.depth() != 32) {
        return;
    }
    const bool hasCover = state.cover.size() == QSize(side, side) && state.cover.depth() == 32;
    if (!hasCover) {
        target.fill(Qt::black);
        return;
    }
    const bool fading = state.fade < 1 && state.previous.size() == QSize(side, side) && state.previous.depth() == 32;
    const quint32 fadeWeight = quint32(std::clamp(int(std::lround(state.fade * 256)), 0, 256));
    const quint32* cover = reinterpret_cast<const quint32*>(state.cover.constBits());
    const quint32* previous = fading ? reinterpret_cast<const quint32*>(state.previous.constBits()) : nullptr;

    prepareTables(width, height, time);
    // Aspect fill: the longer side sees `zoom` of the cover.
    const double longer = std::max(width, height);
    const float spanX = float(zoom * width / longer);
    const float spanY = float(zoom * height / longer);
    const float toFixed = float(side * 256);

    for (int y = 0; y < height; ++y) {
        quint32* out = reinterpret_cast<quint32*>(target.scanLine(y));
        const float v = (y + 0.5f) / height;
        const float baseY = 0.5f + (v - 0.5f) * spanY;
        // The row's offsets, term by term: each is a column table times the
        // row's cosine and sine.
        float* offsetX = m_offsets.data();
        float* offsetY = offsetX + width;
        std::fill(offsetX, offsetX + 2 * size_t(width), 0.0f);
        for (int i = 0; i < termCount; ++i) {
            const float* column = m_columns.data() + size_t(i) * 2 * size_t(width);
            const float rowCos = m_rows[size_t(i) * 2 * size_t(height) + 2 * size_t(y)];
            const float rowSin = m_rows[size_t(i) * 2 * size_t(height) + 2 * size_t(y) + 1];
            float* offsets = i < termCount / 2 ? offsetX : offsetY;
            for (int x = 0; x < width; ++x) {
                offsets[x] += column[2 * x] * rowCos + column[2 * x + 1] * rowSin;
            }
        }
        for (int x = 0; x < width; ++x) {
            const float u = (x + 0.5f) / width;
            const float tx = 0.5f + (u - 0.5f) * spanX + offsetX[x];
            const float ty = baseY + offsetY[x];
            const int fx = int(tx * toFixed) - 128;
            const int fy = int(ty * toFixed) - 128;
            quint32 pixel = sample(cover, fx, fy);
            if (fading) {
                pixel = PackedPixel::lerp(sample(previous, fx, fy), pixel, fadeWeight);
            }
            out[x] = 0xff000000u | pixel;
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
        m_frame = QImage(small, QImage::Format_RGB32);
    }
    render(m_frame, state, time);
    m_scaler.drawScaledUp(painter, size, m_frame);
}

} // namespace vt

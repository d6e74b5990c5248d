/*
 * Draws an ambient look into a reduced-size image that can be enlarged onto the host. A look with
 * a cover is drawn as a swaying, slightly turning picture; otherwise four radial fields are laid
 * over the primary colour, the fourth being a black vignette. The fields' colours come from tables
 * indexed by distance, rebuilt when the look's colours or intensity change, while their centres
 * and radii are worked out for each render. During a fade both looks are rendered at the same
 * motion time and blended pixel by pixel. The frame, the incoming image and the distance buffer
 * are kept between calls and overwritten.
 */
#include "AmbientGradientRenderer.h"

#include "core/Logging.h"
#include "raster/ImageAllocation.h"
#include "raster/PackedPixel.h"
#include "raster/WideLoops.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vt {

namespace {

// Radians per second, shared by all the waves: they differ in phase and amplitude alone, so the
// whole pattern repeats after 2π / 0.38, about 16.5 s.
constexpr double phaseSpeed = 0.38;

// An opaque pixel's channels while layers are laid over it.
struct PixelSums {
    float red;
    float green;
    float blue;

    // Lays a premultiplied colour over.
    void over(quint32 source)
    {
        // The source channels already carry their alpha, so just the pixel underneath is weighted.
        // A source with alpha 51 keeps 0.8: red 200 under a source red of 30 becomes 30 + 160 =
        // 190.
        const float keep = 1 - float(qAlpha(source)) / 255;
        red = float(qRed(source)) + red * keep;
        green = float(qGreen(source)) + green * keep;
        blue = float(qBlue(source)) + blue * keep;
    }

    // The pixel darkened to `keep` of itself.
    quint32 pixel(float keep) const
    {
        // No clamp is needed while the sources are premultiplied, as no channel then exceeds its
        // alpha and the sums stay within 255 but for float error, which the rounding absorbs.
        const auto channel = [keep](float value) { return int(std::nearbyint(value * keep)); };
        return qRgb(channel(red), channel(green), channel(blue));
    }
};

// The row loop below, eight pixels at a time; gives how many it wrote.
__attribute__((target("avx2"))) int fieldRowAvx2(quint32* row, int width, const float* across, const float* down,
                                                 const quint32* const* ramps, const float* start, float shade)
{
    constexpr int last = AmbientGradientRenderer::rampSteps - 1;
    const __m256 lastStep = _mm256_set1_ps(float(last));
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 one = _mm256_set1_ps(1);
    const __m256 inverse255 = _mm256_set1_ps(1.0f / 255);
    const __m256i byte = _mm256_set1_epi32(0xff);
    const __m256 dim = _mm256_set1_ps(shade);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256 red = _mm256_set1_ps(start[0]);
        __m256 green = _mm256_set1_ps(start[1]);
        __m256 blue = _mm256_set1_ps(start[2]);
        // The order matters: the colour fields go down first and the vignette, k = 3, darkens them
        // all.
        for (int k = 0; k < 4; ++k) {
            // `across` holds one run of `width` squared horizontal distances per field and `down`
            // one squared vertical distance per field. Both are over the field's radius, so the
            // root is 1 at its edge.
            const __m256 distance =
                _mm256_sqrt_ps(_mm256_add_ps(_mm256_loadu_ps(across + k * width + x), _mm256_set1_ps(down[k])));
            // Capping at the last step pads everything beyond the radius and keeps the gather
            // inside the table; adding a half before truncating rounds to the nearest step.
            const __m256i steps =
                _mm256_cvttps_epi32(_mm256_add_ps(_mm256_min_ps(_mm256_mul_ps(distance, lastStep), lastStep), half));
            // The 4 is the size of a table entry in bytes.
            const __m256i source = _mm256_i32gather_epi32(reinterpret_cast<const int*>(ramps[k]), steps, 4);
            const __m256 keep =
                _mm256_sub_ps(one, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(source, 24)), inverse255));
            // (A lambda would not take the function's target.)
            const __m256 sourceRed = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(source, 16), byte));
            const __m256 sourceGreen = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(source, 8), byte));
            const __m256 sourceBlue = _mm256_cvtepi32_ps(_mm256_and_si256(source, byte));
            red = _mm256_add_ps(sourceRed, _mm256_mul_ps(red, keep));
            green = _mm256_add_ps(sourceGreen, _mm256_mul_ps(green, keep));
            blue = _mm256_add_ps(sourceBlue, _mm256_mul_ps(blue, keep));
        }
        // This conversion rounds to nearest, as the scalar loop does. A channel above 255 would
        // spill into its neighbour in the packing below.
        const __m256i r = _mm256_cvtps_epi32(_mm256_mul_ps(red, dim));
        const __m256i g = _mm256_cvtps_epi32(_mm256_mul_ps(green, dim));
        const __m256i b = _mm256_cvtps_epi32(_mm256_mul_ps(blue, dim));
        const __m256i pixels =
            _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(qint32(0xff000000u)), _mm256_slli_epi32(r, 16)),
                            _mm256_or_si256(_mm256_slli_epi32(g, 8), b));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), pixels);
    }
    // A multiple of eight: for a width of 21 it is 16, leaving five pixels to the caller's
    // narrower loops.
    return x;
}

// `at` is the distance over the radius. `alpha` stands on its own: buildRamp() does not read the
// colour's own alpha.
struct Stop {
    double at;
    QColor colour;
    double alpha;
};

// A field's premultiplied colour by its distance from the centre over the
// radius, colours interpolated straight between the stops and padded past
// the last one.
void buildRamp(std::array<quint32, AmbientGradientRenderer::rampSteps>& ramp, std::initializer_list<Stop> stops)
{
    constexpr int last = AmbientGradientRenderer::rampSteps - 1;
    const Stop* begin = stops.begin();
    const Stop* end = stops.end();
    for (int i = 0; i <= last; ++i) {
        const double t = double(i) / last;
        const Stop* next = begin;
        // Finds the first stop at or after t, or stays on the last one, which gives the padding.
        while (next != end - 1 && next->at < t) {
            ++next;
        }
        const Stop* previous = next == begin ? next : next - 1;
        const double span = next->at - previous->at;
        // For the colour fields, t = 0.52 lies halfway between the stops at 0.34 and 0.7, so
        // alphas 0.82 and 0.3 give 0.56. A zero span, as at t = 0 where both stops are the same,
        // takes the stop itself and avoids dividing by zero.
        const double w = span > 0 ? std::clamp((t - previous->at) / span, 0.0, 1.0) : 1;
        const auto channel = [&](double a, double b) {
            return int(std::lround(std::clamp(a + (b - a) * w, 0.0, 1.0) * 255));
        };
        const QColor a = previous->colour.toRgb();
        const QColor b = next->colour.toRgb();
        // Premultiplied after the interpolation, as the pixel loops expect.
        ramp[size_t(i)] = qPremultiply(qRgba(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()),
                                             channel(a.blueF(), b.blueF()), channel(previous->alpha, next->alpha)));
    }
}

} // namespace

// The centre comes back as fractions of the size, the radius in the size's own units. Without
// motion, field 0 of a 640 × 440 area has its centre at (0.2, 0.25), which is (128, 110), and a
// radius of 640 × 0.76 = 486.4.
AmbientGradientRenderer::Field AmbientGradientRenderer::field(int k, const QSizeF& size, double phaseOrigin,
                                                              double time, bool reducedMotion)
{
    const double t = (phaseOrigin + time) * phaseSpeed;
    // Each sine term is left out under reduced motion.
    const auto wave = [&](double amplitude, double phase) {
        return reducedMotion ? 0.0 : amplitude * std::sin(t + phase);
    };
    double x = 0;
    double y = 0;
    double factor = 0;
    switch (k) {
    case 0:
        x = 0.2 + wave(0.3, 0.3);
        y = 0.25 + wave(0.28, 1.7);
        factor = 0.76 + wave(0.12, 1.1);
        break;
    case 1:
        x = 0.8 + wave(0.3, 2.6);
        y = 0.73 + wave(0.28, 0.8);
        factor = 0.72 + wave(0.14, 2.1);
        break;
    case 2:
        x = 0.53 + wave(0.36, 4.3);
        y = 0.82 + wave(0.3, 3.4);
        factor = 0.62 + wave(0.16, 3);
        break;
    // The vignette: its centre drifts but its radius stays constant.
    default:
        x = 0.54 + wave(0.18, 5.4);
        y = 0.52 + wave(0.2, 2.7);
        factor = 0.96;
        break;
    }
    return {x, y, std::max(size.width(), size.height()) * factor};
}

AmbientGradientRenderer::Sway AmbientGradientRenderer::sway(const QSizeF& size, double time, bool reducedMotion)
{
    if (reducedMotion) {
        return {};
    }
    const double angle = time / coverPeriod * 2 * std::numbers::pi;
    // The shift follows an ellipse, once round per coverPeriod, reaching 7 % of each side: 44.8
    // across for a width of 640. The angle is in radians, at most 0.1 or about 5.7°.
    return {std::sin(angle) * size.width() * 0.07, std::cos(angle) * size.height() * 0.07, std::sin(angle) * 0.1};
}

// The returned reference is to the reused frame, so the next render changes what it shows.
const QImage& AmbientGradientRenderer::render(const QSize& size, const AmbientState& state, double time)
{
    const QSize small = SoftImage::renderedSize(size);
    // Both images are replaced together, since the blend below walks them with the same
    // coordinates.
    if (m_frame.size() != small) {
        static ImageAllocation allocation(vtArtwork, "an ambient background frame");
        m_frame = QImage(small, QImage::Format_RGB32);
        m_incoming = QImage(small, QImage::Format_RGB32);
        // A null frame is drawn as nothing.
        if (!allocation.holds(m_frame, small) || !allocation.holds(m_incoming, small)) {
            // With both dropped, a later call finds the size unequal to any non-empty `small` and
            // tries the allocation again.
            m_frame = QImage();
            m_incoming = QImage();
            return m_frame;
        }
    }
    // Has to come before renderLook(), which divides by the width and height.
    if (size.isEmpty()) {
        m_frame.fill(Qt::black);
        return m_frame;
    }
    if (state.fade < 1) {
        // Each look has its own set of tables. With a single set, two looks of different colours
        // would make each other rebuild it on every frame of a fade.
        renderLook(m_frame, m_ramps[0], size, state.previous, state, time);
        renderLook(m_incoming, m_ramps[1], size, state.look, state, time);
        // Weights run from 0 to 256: a fade of 0.5 gives 128, and 0.999 already rounds to 256. The
        // lower bound keeps a negative fade from wrapping in the unsigned cast.
        const auto weight = quint32(std::lround(std::max(state.fade, 0.0) * 256));
        for (int y = 0; y < m_frame.height(); ++y) {
            auto* row = reinterpret_cast<quint32*>(m_frame.scanLine(y));
            const auto* incoming = reinterpret_cast<const quint32*>(m_incoming.constScanLine(y));
            for (int x = 0; x < m_frame.width(); ++x) {
                row[x] = PackedPixel::lerp(row[x], incoming[x], weight);
            }
        }
    } else {
        renderLook(m_frame, m_ramps[0], size, state.look, state, time);
    }
    return m_frame;
}

void AmbientGradientRenderer::paint(QPainter& painter, const QSize& size, const AmbientState& state, double time)
{
    if (!size.isEmpty()) {
        m_scaler.drawScaledUp(painter, size, render(size, state, time));
    }
}

void AmbientGradientRenderer::Ramps::update(const AmbientLook& look)
{
    // The primary colour is not part of the key because it is the base under the fields and enters
    // no table.
    const QRgb secondaryKey = look.palette.secondary.rgba();
    const QRgb accentKey = look.palette.accent.rgba();
    if (valid && secondaryKey == secondary && accentKey == accent && look.intensity == intensity) {
        return;
    }
    // Fields 0 and 2 share the secondary colour; field 1 takes the accent.
    const QColor colours[3] = {look.palette.secondary, look.palette.accent, look.palette.secondary};
    for (int k = 0; k < 3; ++k) {
        const QColor& c = colours[k];
        buildRamp(fields[size_t(k)], {{0, c, 0.94}, {0.34, c, 0.82}, {0.7, c, 0.3}, {1, c, 0}});
    }
    // The vignette: clear inside a sixth of its radius, darkening outward.
    buildRamp(fields[3], {{0, Qt::black, 0}, {1.0 / 6, Qt::black, 0}, {1, Qt::black, look.intensity * 0.14}});
    secondary = secondaryKey;
    accent = accentKey;
    intensity = look.intensity;
    valid = true;
}

// Overwrites the whole target. The cover branch returns early and leaves `ramps` untouched; the
// other branch brings them up to date itself.
void AmbientGradientRenderer::renderLook(QImage& target, Ramps& ramps, const QSize& size, const AmbientLook& look,
                                         const AmbientState& state, double time)
{
    constexpr int fieldCount = 4;
    const QSizeF area(size);
    const QColor base = (look.palette.primary.isValid() ? look.palette.primary : QColor(Qt::black)).toRgb();
    const int width = target.width();
    const int height = target.height();
    if (!look.cover.isNull()) {
        {
            // The cover layer is the area grown by a quarter on every side;
            // its square texture fills it, so no rotation uncovers a corner.
            QPainter painter(&target);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // From here the painter works in the area's units, the same ones the sway is given in,
            // whatever the reduced size of the target.
            painter.scale(double(width) / size.width(), double(height) / size.height());
            // The target still holds an earlier frame or unset pixels, so the base goes down
            // first.
            painter.fillRect(QRectF(QPointF(0, 0), area), base);
            const Sway motion = sway(area, time, state.reducedMotion);
            // For 640 × 440 the side is 960, so each edge lies 480 from the centre, while sway and
            // turn together bring no corner of the area beyond 400 along either axis of the
            // picture.
            const double side = 1.5 * std::max(area.width(), area.height());
            // Moved first and turned second, so the picture rotates about its own shifted centre.
            painter.translate(area.width() / 2 + motion.dx, area.height() / 2 + motion.dy);
            painter.rotate(motion.angle * 180 / std::numbers::pi);
            painter.drawImage(QRectF(-side / 2, -side / 2, side, side), look.cover);
        }
        // The painter has gone out of scope by now, so its drawing is finished before the pixels
        // are changed directly. An intensity of 1 gives 0.02 × 255 = 5.1, rounded to 5, and a
        // shade of 250.
        const quint32 shade = 255 - quint32(std::lround(std::clamp(look.intensity * 0.02, 0.0, 1.0) * 255));
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<quint32*>(target.scanLine(y));
            for (int x = 0; x < width; ++x) {
                // Sets the alpha to opaque again, whatever the scaling made of it.
                row[x] = 0xff000000u | PackedPixel::scaled(row[x], shade);
            }
        }
        return;
    }

    // The fields are painted here rather than as gradient fills: the image is
    // small, and Qt hands every such fill to its thread pool at a cost far
    // above the work. Pixel centres in the area's units, distances over each
    // field's radius; the layers are laid over one another in floating point
    // and rounded once.
    ramps.update(look);
    // The size of one rendered pixel in the area's units: if 640 were rendered 160 wide, the step
    // would be 4 and the first pixel's centre at 2.
    const double stepX = area.width() / width;
    const double stepY = area.height() / height;
    Field fields[fieldCount];
    // Horizontal distances do not depend on the row, so they are worked out once per look, field
    // after field, at k * width + x. The row loops rely on that layout.
    m_across.resize(size_t(fieldCount * width));
    for (int k = 0; k < fieldCount; ++k) {
        fields[k] = field(k, area, state.phaseOrigin, time, state.reducedMotion);
        // Keeps the divisions by the radius finite.
        fields[k].radius = std::max(fields[k].radius, 1e-3);
        for (int x = 0; x < width; ++x) {
            const double dx = ((x + 0.5) * stepX - fields[k].x * area.width()) / fields[k].radius;
            // Stored squared, so a pixel needs one addition and one root per field. With field 0
            // at its still place in a 640 wide area, x = 614.4 is 486.4 from the centre and gives
            // exactly 1, the clear end of the ramp.
            m_across[size_t(k * width + x)] = float(dx * dx);
        }
    }
    const PixelSums start{float(base.red()), float(base.green()), float(base.blue())};
    // The same rounding to 255ths as in the cover branch, so both kinds of look are dimmed alike:
    // an intensity of 1 keeps 250 / 255.
    const float shade = 1 - float(std::lround(std::clamp(look.intensity * 0.02, 0.0, 1.0) * 255)) / 255;
    for (int y = 0; y < height; ++y) {
        float down[fieldCount];
        for (int k = 0; k < fieldCount; ++k) {
            const double dy = ((y + 0.5) * stepY - fields[k].y * area.height()) / fields[k].radius;
            down[k] = float(dy * dy);
        }
        auto* row = reinterpret_cast<quint32*>(target.scanLine(y));
        // The wide twins pay: the fields of a 640 × 440 window take 0.10 ms
        // with AVX2, 0.18 ms with SSE2 alone and 0.61 ms portable (processor
        // time, RasterLoopsBench).
        int x = 0;
        // The check must guard the call, as the function is compiled for AVX2 and would fault on a
        // processor without it.
        if (WideLoops::avx2()) {
            const quint32* ramp[fieldCount] = {ramps.fields[0].data(), ramps.fields[1].data(), ramps.fields[2].data(),
                                               ramps.fields[3].data()};
            const float base[3] = {start.red, start.green, start.blue};
            x = fieldRowAvx2(row, width, m_across.data(), down, ramp, base, shade);
        }
        // A limit of 0 skips the four-pixel loop and leaves the pixels not yet written to the
        // scalar one.
        const int wide = WideLoops::enabled() ? width : 0;
        const __m128 lastStep = _mm_set1_ps(float(rampSteps - 1));
        const __m128 half = _mm_set1_ps(0.5f);
        const __m128 one = _mm_set1_ps(1);
        const __m128 inverse255 = _mm_set1_ps(1.0f / 255);
        const __m128i byte = _mm_set1_epi32(0xff);
        // Goes on from where the AVX2 loop stopped, or from 0 if it did not run. The steps are the
        // same as there, so a change to one loop belongs in all three.
        for (; x + 4 <= wide; x += 4) {
            __m128 red = _mm_set1_ps(start.red);
            __m128 green = _mm_set1_ps(start.green);
            __m128 blue = _mm_set1_ps(start.blue);
            for (int k = 0; k < fieldCount; ++k) {
                const __m128 distance =
                    _mm_sqrt_ps(_mm_add_ps(_mm_loadu_ps(m_across.data() + k * width + x), _mm_set1_ps(down[k])));
                // SSE2 has no gather, so the steps go through memory and the table is read one
                // entry at a time. The aligned store needs the alignas.
                alignas(16) qint32 steps[4];
                _mm_store_si128(
                    reinterpret_cast<__m128i*>(steps),
                    _mm_cvttps_epi32(_mm_add_ps(_mm_min_ps(_mm_mul_ps(distance, lastStep), lastStep), half)));
                const auto& ramp = ramps.fields[size_t(k)];
                const __m128i source = _mm_setr_epi32(qint32(ramp[size_t(steps[0])]), qint32(ramp[size_t(steps[1])]),
                                                      qint32(ramp[size_t(steps[2])]), qint32(ramp[size_t(steps[3])]));
                const __m128 keep =
                    _mm_sub_ps(one, _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(source, 24)), inverse255));
                const auto channel = [&](int shift) {
                    return _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(source, shift), byte));
                };
                red = _mm_add_ps(channel(16), _mm_mul_ps(red, keep));
                green = _mm_add_ps(channel(8), _mm_mul_ps(green, keep));
                blue = _mm_add_ps(channel(0), _mm_mul_ps(blue, keep));
            }
            const __m128 dim = _mm_set1_ps(shade);
            const __m128i r = _mm_cvtps_epi32(_mm_mul_ps(red, dim));
            const __m128i g = _mm_cvtps_epi32(_mm_mul_ps(green, dim));
            const __m128i b = _mm_cvtps_epi32(_mm_mul_ps(blue, dim));
            const __m128i pixels =
                _mm_or_si128(_mm_or_si128(_mm_set1_epi32(qint32(0xff000000u)), _mm_slli_epi32(r, 16)),
                             _mm_or_si128(_mm_slli_epi32(g, 8), b));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), pixels);
        }
        // Finishes the last pixels of the row, at most three after the wide loops, or the whole
        // row when those are off.
        for (; x < width; ++x) {
            PixelSums sums = start;
            for (int k = 0; k < fieldCount; ++k) {
                const float distance = std::sqrt(m_across[size_t(k * width + x)] + down[k]);
                // The cap comes before the rounding, so the index cannot pass the last entry
                // however far the pixel is from the field.
                const int step = int(std::min(distance * float(rampSteps - 1), float(rampSteps - 1)) + 0.5f);
                sums.over(ramps.fields[size_t(k)][size_t(step)]);
            }
            row[x] = sums.pixel(shade);
        }
    }
}

} // namespace vt

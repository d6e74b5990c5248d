/*
 * Derives the background colours from a cover and boosts saturation for single colours and whole
 * images. extract() makes one pass over a sample grid, filling four quadrant averages and a hue
 * histogram, then averages the pixels near the strongest hue and measures the quadrants against
 * that colour. Both saturate() overloads take their factor from saturationFactor(), so a colour
 * and an image given the same amount are boosted alike.
 */
#include "BackgroundArtworkPalette.h"

#include "ArtworkPaletteExtraction.h"
#include "ColorBucket.h"
#include "raster/RgbColor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace vt::BackgroundArtworkPalette {

namespace {

constexpr int hueBins = 24;

struct Candidate {
    RgbColor color;
    double weight;
    int bin;
};

// Never 0, which would keep the sampling loops from advancing. An extent of 600 gives step 15 and
// 40 samples; since the division rounds down, 79 gives step 1 and 79 samples, the most a side can
// have.
int gridStep(int extent)
{
    return extent < 40 ? 1 : extent / 40;
}

} // namespace

ArtworkPalette extract(const QImage& image)
{
    const ArtworkPalette base = ArtworkPaletteExtraction::extract(image);
    const int width = image.width();
    const int height = image.height();
    if (image.isNull() || width <= 0 || height <= 0) {
        return base;
    }

    std::array<double, hueBins> bins{};
    std::array<ColorBucket, 4> quadrants{};
    std::vector<Candidate> candidates;
    const int stepX = gridStep(width);
    const int stepY = gridStep(height);
    for (int y = 0; y < height; y += stepY) {
        for (int x = 0; x < width; x += stepX) {
            const RgbColor pixel = RgbColor::fromRgba(image.pixel(x, y));
            if (pixel.alpha <= 0.5) {
                continue;
            }
            // Index 0 is top left, 1 top right, 2 bottom left and 3 bottom right. Every
            // sufficiently opaque pixel counts here, grey and dark ones too.
            quadrants[size_t(2 * (y >= height / 2) + (x >= width / 2))].add(pixel);
            const double saturation = pixel.saturation();
            const double brightness = pixel.brightness();
            if (saturation > 0.25 && brightness > 0.25) {
                // A hue of 0.5 lands in bin 12; the minimum keeps a hue of exactly 1 from indexing
                // bin 24, past the end.
                const int bin = std::min(int(pixel.hue() * hueBins), hueBins - 1);
                // Squaring favours vivid pixels: at brightness 0.5, saturation 0.8 weighs 0.32 and
                // saturation 0.4 only 0.08.
                const double weight = saturation * saturation * brightness;
                bins[size_t(bin)] += weight;
                candidates.push_back({pixel.opaque(), weight, bin});
            }
        }
    }

    // The dominant hue is the strongest window of three neighbouring bins;
    // red sits on both ends, so the bins wrap around.
    int dominant = 0;
    // Below any possible sum, so the first window always sets a start; on a tie the lower bin
    // stays.
    double strongest = -1;
    for (int i = 0; i < hueBins; ++i) {
        const double sum =
            bins[size_t((i + hueBins - 1) % hueBins)] + bins[size_t(i)] + bins[size_t((i + 1) % hueBins)];
        if (sum > strongest) {
            strongest = sum;
            dominant = i;
        }
    }

    ColorBucket nearDominant;
    for (const Candidate& candidate : candidates) {
        const int d = std::abs(candidate.bin - dominant);
        // Distance around the hue circle: bins 23 and 0 are 23 apart by index but 1 by circle, so
        // both count as neighbours. What remains is the same three-bin window that won above.
        if (std::min(d, hueBins - d) >= 2) {
            continue;
        }
        nearDominant.add(candidate.color, candidate.weight);
    }
    // No pixel was vivid enough; mean() would divide by zero.
    if (nearDominant.weight <= 0) {
        return base;
    }
    const RgbColor dominantColor = nearDominant.mean();

    ArtworkPalette palette = base;
    std::optional<RgbColor> darkest;
    std::optional<RgbColor> farthest;
    double farthestDistance = 0;
    for (const ColorBucket& quadrant : quadrants) {
        if (quadrant.count == 0) {
            continue;
        }
        const RgbColor mean = quadrant.mean();
        // Both choices start from the first quadrant that has pixels, so they are set together,
        // and one quadrant may end up as both.
        if (!darkest || mean.brightness() < darkest->brightness()) {
            darkest = mean;
        }
        const double distance = mean.squaredDistance(dominantColor);
        if (!farthest || distance > farthestDistance) {
            farthest = mean;
            farthestDistance = distance;
        }
    }
    if (darkest) {
        palette.primary = darkest->toColor();
        palette.secondary = farthest->toColor();
    }
    palette.accent = dominantColor.withBrightness(0.76).toColor();
    return palette;
}

double saturationFactor(double amount)
{
    // Checked before clamping, which would let a NaN through and turn infinity into 8.
    if (!std::isfinite(amount)) {
        return 4;
    }
    return std::clamp(amount, 1.0, 8.0);
}

QColor saturate(const QColor& color, double amount)
{
    if (!color.isValid()) {
        return color;
    }
    const double factor = saturationFactor(amount);
    const RgbColor rgb = RgbColor::fromColor(color);
    // The cap matters for colours that are already vivid: 0.4 × 4 would be 1.6. Grey stays grey,
    // as 0 times any factor is 0.
    return rgb.withSaturation(std::min(rgb.saturation() * factor, 1.0)).toColor();
}

void saturate(QImage& image, double amount)
{
    if (image.isNull() || image.depth() != 32) {
        return;
    }
    const double factor = saturationFactor(amount);
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Premultiplied channels are scaled by alpha, so the straight colour is restored first
            // and multiplied again after the boost. At half opacity a stored 50 stands for about
            // 100.
            const QRgb pixel = premultiplied ? qUnpremultiply(row[x]) : row[x];
            const RgbColor rgb = RgbColor::fromRgba(pixel);
            const RgbColor out = rgb.withSaturation(std::min(rgb.saturation() * factor, 1.0));
            const QRgb value = qRgba(int(std::lround(std::clamp(out.red, 0.0, 1.0) * 255)),
                                     int(std::lround(std::clamp(out.green, 0.0, 1.0) * 255)),
                                     int(std::lround(std::clamp(out.blue, 0.0, 1.0) * 255)), qAlpha(pixel));
            row[x] = premultiplied ? qPremultiply(value) : value;
        }
    }
}

} // namespace vt::BackgroundArtworkPalette

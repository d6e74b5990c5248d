/*
 * Picks a single colour to stand for a cover, and darkens a colour for display. The cover is
 * shrunk to a small square whose mostly opaque pixels are sorted twice in one pass: vivid ones by
 * hue, and all of them into coarse RGB cells. A hue wins if enough pixels share it; the cells
 * answer for greyish or dark covers, and the brand colour for covers with nothing to count.
 */
#include "SolidArtworkColor.h"

#include "ColorBucket.h"
#include "core/AppBrand.h"
#include "raster/RgbColor.h"

#include <array>
#include <cmath>

namespace vt::SolidArtworkColor {

namespace {

constexpr int side = 48;
constexpr int hueBins = 24;
constexpr int cellCount = 512;

// Splits 0...1 into eight steps; a full 1.0 would give 8 and is held at 7.
int cellIndex(double component)
{
    return std::min(int(component * 8), 7);
}

} // namespace

QColor extract(const std::optional<QImage>& image)
{
    if (!image || image->isNull() || image->width() <= 0 || image->height() <= 0) {
        return AppBrand::electricBlue();
    }

    // In 32 bits before scaling, as the scaler converts most formats itself:
    // it samples an indexed image through its colour table unchecked, while
    // converting pads the table to every index.
    const QImage::Format wide = image->hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // The whole cover squeezed into 48 × 48, averaging what it covers.
    const QImage small = image->convertToFormat(wide)
                             .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
    if (small.isNull()) {
        return AppBrand::electricBlue();
    }

    std::array<ColorBucket, hueBins> bins{};
    std::array<ColorBucket, cellCount> cells{};
    int opaque = 0;
    for (int y = 0; y < side; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            const RgbColor pixel = RgbColor::fromRgba(row[x]);
            if (pixel.alpha <= 0.5) {
                continue;
            }
            ++opaque;
            const double saturation = pixel.saturation();
            const double brightness = pixel.brightness();
            if (saturation >= 0.35 && brightness >= 0.18) {
                // Hue is a circle, so the last half step wraps round: 0.99 × 24 rounds to 24,
                // which becomes bin 0 and joins the reds there.
                const int bin = int(std::round(pixel.hue() * hueBins)) % hueBins;
                bins[size_t(bin)].add(pixel, saturation * brightness);
            }
            cells[size_t(cellIndex(pixel.red) * 64 + cellIndex(pixel.green) * 8 + cellIndex(pixel.blue))].add(pixel);
        }
    }

    // A fully opaque cover has 2304 samples and needs 69 in a bin. The floor of 1 keeps empty bins
    // out when few or no pixels are opaque.
    const int minimum = std::max(int(opaque * 0.03), 1);
    const ColorBucket* best = nullptr;
    for (const ColorBucket& bin : bins) {
        if (bin.count >= minimum && (!best || bin.weight > best->weight)) {
            best = &bin;
        }
    }
    if (best && best->weight > 0) {
        const RgbColor mean = best->mean();
        return mean.withBrightness(std::max(mean.brightness(), 0.65)).toColor();
    }

    const ColorBucket* common = nullptr;
    for (const ColorBucket& cell : cells) {
        if (!common || cell.count > common->count) {
            common = &cell;
        }
    }
    if (common && common->count > 0) {
        return common->mean().toColor();
    }
    return AppBrand::electricBlue();
}

QColor dimmed(const QColor& color, double amount)
{
    // std::clamp would pass NaN through, so non-finite amounts are replaced first. An amount of
    // 0.25 turns a channel of 0.8 into 0.6.
    const double a = std::isfinite(amount) ? std::clamp(amount, 0.0, 1.0) : 0.15;
    if (!color.isValid()) {
        return QColor::fromRgbF(0, 0, 0);
    }
    const RgbColor rgb = RgbColor::fromColor(color);
    return RgbColor{rgb.red * (1 - a), rgb.green * (1 - a), rgb.blue * (1 - a), 1}.toColor();
}

} // namespace vt::SolidArtworkColor

#include "SolidArtworkColor.h"

#include "core/AppBrand.h"
#include "raster/RgbColor.h"


#include <array>
#include <cmath>

namespace vt::SolidArtworkColor {

namespace {

constexpr int side = 48;
constexpr int hueBins = 24;
constexpr int cellCount = 512;

struct HueBin {
    int count = 0;
    double weight = 0;
    double red = 0;
    double green = 0;
    double blue = 0;
};

struct Cell {
    int count = 0;
    double red = 0;
    double green = 0;
    double blue = 0;
};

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

    // The whole cover squeezed into 48 × 48, averaging what it covers.
    const QImage small = image->scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
    if (small.isNull()) {
        return AppBrand::electricBlue();
    }

    std::array<HueBin, hueBins> bins{};
    std::array<Cell, cellCount> cells{};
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
                const int bin = int(std::round(pixel.hue() * hueBins)) % hueBins;
                const double weight = saturation * brightness;
                HueBin& target = bins[size_t(bin)];
                ++target.count;
                target.weight += weight;
                target.red += pixel.red * weight;
                target.green += pixel.green * weight;
                target.blue += pixel.blue * weight;
            }
            Cell& cell = cells[size_t(cellIndex(pixel.red) * 64 + cellIndex(pixel.green) * 8 + cellIndex(pixel.blue))];
            ++cell.count;
            cell.red += pixel.red;
            cell.green += pixel.green;
            cell.blue += pixel.blue;
        }
    }

    const int minimum = std::max(int(opaque * 0.03), 1);
    const HueBin* best = nullptr;
    for (const HueBin& bin : bins) {
        if (bin.count >= minimum && (!best || bin.weight > best->weight)) {
            best = &bin;
        }
    }
    if (best && best->weight > 0) {
        const RgbColor mean{best->red / best->weight, best->green / best->weight, best->blue / best->weight, 1};
        return mean.withBrightness(std::max(mean.brightness(), 0.65)).toColor();
    }

    const Cell* common = nullptr;
    for (const Cell& cell : cells) {
        if (!common || cell.count > common->count) {
            common = &cell;
        }
    }
    if (common && common->count > 0) {
        const double n = common->count;
        return RgbColor{common->red / n, common->green / n, common->blue / n, 1}.toColor();
    }
    return AppBrand::electricBlue();
}

QColor dimmed(const QColor& color, double amount)
{
    const double a = std::isfinite(amount) ? std::clamp(amount, 0.0, 1.0) : 0.15;
    if (!color.isValid()) {
        return QColor::fromRgbF(0, 0, 0);
    }
    const RgbColor rgb = RgbColor::fromColor(color);
    return RgbColor{rgb.red * (1 - a), rgb.green * (1 - a), rgb.blue * (1 - a), 1}.toColor();
}

} // namespace vt::SolidArtworkColor

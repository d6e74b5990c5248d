#pragma once

#include <QColor>
#include <QRgb>

#include <algorithm>

namespace vt {

// An sRGB colour in doubles, 0...1, with the HSB measures the palettes use.
// Colour arithmetic stays here rather than in QColor, whose HSV gives greys a
// hue of -1 and rounds through integers.
struct RgbColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static RgbColor fromRgba(QRgb pixel)
    {
        return {qRed(pixel) / 255.0, qGreen(pixel) / 255.0, qBlue(pixel) / 255.0, qAlpha(pixel) / 255.0};
    }
    static RgbColor fromColor(const QColor& color)
    {
        const QColor rgb = color.toRgb();
        return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
    }
    static RgbColor white(double level) { return {level, level, level, 1}; }

    QColor toColor() const
    {
        return QColor::fromRgbF(float(std::clamp(red, 0.0, 1.0)), float(std::clamp(green, 0.0, 1.0)),
                                float(std::clamp(blue, 0.0, 1.0)), float(std::clamp(alpha, 0.0, 1.0)));
    }

    double maximum() const { return std::max({red, green, blue}); }
    double minimum() const { return std::min({red, green, blue}); }

    // HSB brightness.
    double brightness() const { return maximum(); }
    // HSB saturation; 0 for black.
    double saturation() const
    {
        const double top = maximum();
        return top > 0 ? (top - minimum()) / top : 0;
    }
    // HSB hue in 0..<1; 0 for greys.
    double hue() const
    {
        const double top = maximum();
        const double delta = top - minimum();
        if (delta <= 0) {
            return 0;
        }
        double sixths;
        if (top == red) {
            sixths = (green - blue) / delta;
            if (sixths < 0) {
                sixths += 6;
            }
        } else if (top == green) {
            sixths = (blue - red) / delta + 2;
        } else {
            sixths = (red - green) / delta + 4;
        }
        const double value = sixths / 6;
        return value >= 1 ? 0 : value;
    }

    // The same hue and saturation at another brightness. Every component of
    // an HSB colour scales with its brightness, so this is exact.
    RgbColor withBrightness(double value) const
    {
        const double top = maximum();
        if (top <= 0) {
            return {value, value, value, alpha};
        }
        const double scale = value / top;
        return {red * scale, green * scale, blue * scale, alpha};
    }

    // The same hue and brightness at another saturation: each component sits
    // below the brightness by an amount proportional to the saturation.
    RgbColor withSaturation(double value) const
    {
        const double current = saturation();
        if (current <= 0) {
            return *this;
        }
        const double top = maximum();
        const double ratio = value / current;
        return {top - (top - red) * ratio, top - (top - green) * ratio, top - (top - blue) * ratio, alpha};
    }

    RgbColor opaque() const { return {red, green, blue, 1}; }

    double squaredDistance(const RgbColor& other) const
    {
        const double dr = red - other.red;
        const double dg = green - other.green;
        const double db = blue - other.blue;
        return dr * dr + dg * dg + db * db;
    }
};

} // namespace vt

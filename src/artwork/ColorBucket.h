#pragma once

#include "raster/RgbColor.h"

namespace vt {

// Colours gathered into one bucket of a palette search (a cell of the colour
// cube, a hue bin, a part of the cover): how many fell in, their summed
// weight, and their weighted mean.
struct ColorBucket {
    int count = 0;
    double weight = 0;
    double red = 0;
    double green = 0;
    double blue = 0;

    void add(const RgbColor& color, double by = 1)
    {
        ++count;
        weight += by;
        red += color.red * by;
        green += color.green * by;
        blue += color.blue * by;
    }

    // Opaque. Only for a bucket with weight.
    RgbColor mean() const { return {red / weight, green / weight, blue / weight, 1}; }
};

} // namespace vt

/*
 * Reduces a cover to three display colours by sorting a coarse grid of pixels into 512 colour
 * buckets and scoring each bucket's mean. extract() leaves early with the fallback palette when no
 * pixel is usable, and with three greys when hardly any is colourful. Otherwise it picks a dark
 * base, then the most vivid colour, then a second colour through a chain of fallbacks that depends
 * on the first two. displayRgb() finally limits the brightness of each.
 */
#include "ArtworkPaletteExtraction.h"

#include "ColorBucket.h"
#include "raster/RgbColor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace vt::ArtworkPaletteExtraction {

namespace {

// Eight levels for each of three channels: 8 * 8 * 8.
constexpr int bucketCount = 512;

struct Bucket {
    ColorBucket colour;
    double saturation = 0;
};

struct Sample {
    RgbColor color;
    int count = 0;
    double saturation = 0;
    // Mean lightness (r + g + b) / 3 of the bucket's pixels.
    double brightness = 0;
};

// Whole division gives 28 to 55 samples along a side of 28 pixels or more: 100 pixels give step 3
// and 34 samples. The step is never 0, which would stall the sampling loops.
int gridStep(int extent)
{
    return extent < 28 ? 1 : extent / 28;
}

RgbColor displayRgb(const RgbColor& color, double cap)
{
    // The floor is applied after the cap, so it wins if a caller passes a cap below 0.1.
    const double level = std::max(std::min(color.brightness(), cap), 0.1);
    if (color.saturation() < 0.1) {
        return RgbColor::white(level);
    }
    return color.withBrightness(level).opaque();
}

double distance(const RgbColor& a, const RgbColor& b)
{
    return std::sqrt(a.squaredDistance(b));
}

} // namespace

QColor displayColor(const QColor& color, double maximumBrightness)
{
    if (!color.isValid()) {
        return color;
    }
    return displayRgb(RgbColor::fromColor(color), maximumBrightness).toColor();
}

ArtworkPalette extract(const QImage& image)
{
    const int width = image.width();
    const int height = image.height();
    if (image.isNull() || width <= 0 || height <= 0) {
        return ArtworkPalette::fallback();
    }

    std::array<Bucket, bucketCount> buckets{};
    int total = 0;
    int colourful = 0;
    const int stepX = gridStep(width);
    const int stepY = gridStep(height);
    for (int y = 0; y < height; y += stepY) {
        for (int x = 0; x < width; x += stepX) {
            const RgbColor pixel = RgbColor::fromRgba(image.pixel(x, y));
            const double lightness = (pixel.red + pixel.green + pixel.blue) / 3;
            // Nearly black and nearly white pixels are left out of the total too, so plain borders
            // do not dilute the shares computed from it.
            if (!(lightness > 0.025 && lightness < 0.98)) {
                continue;
            }
            ++total;
            const double top = pixel.maximum();
            const double delta = top - pixel.minimum();
            const double saturation = top > 0 ? delta / top : 0;
            // Saturation alone would let dark noise count: (0.05, 0.02, 0.02) has saturation 0.6
            // but a spread of only 0.03.
            if (delta > 0.075 && saturation > 0.18) {
                ++colourful;
            }
            // Each channel is cut down to 0...7, and only a full 1.0 reaches 7. For example (0.5,
            // 0.2, 1.0) gives 3 * 64 + 1 * 8 + 7 = 207; the highest key is 511.
            const int key = int(pixel.red * 7) * 64 + int(pixel.green * 7) * 8 + int(pixel.blue * 7);
            Bucket& bucket = buckets[size_t(key)];
            bucket.colour.add(pixel);
            bucket.saturation += saturation;
        }
    }

    // Samples in bucket order; every tie below goes to the earlier one.
    std::vector<Sample> samples;
    for (const Bucket& bucket : buckets) {
        const ColorBucket& colour = bucket.colour;
        if (colour.count == 0) {
            continue;
        }
        Sample sample;
        sample.color = colour.mean();
        sample.count = colour.count;
        sample.saturation = bucket.saturation / colour.weight;
        sample.brightness = (colour.red + colour.green + colour.blue) / (3 * colour.weight);
        samples.push_back(sample);
    }
    if (samples.empty()) {
        return ArtworkPalette::fallback();
    }

    // Fewer than 2.5 % colourful pixels: a grey cover. Compared in whole
    // numbers so that exactly 2.5 % counts as colourful.
    if (total >= 1 && qint64(colourful) * 1000 < qint64(total) * 25) {
        double darkest = samples.front().brightness;
        double lightest = samples.front().brightness;
        double weighted = 0;
        for (const Sample& sample : samples) {
            darkest = std::min(darkest, sample.brightness);
            lightest = std::max(lightest, sample.brightness);
            weighted += sample.brightness * sample.count;
        }
        const double mean = weighted / total;
        // The three ranges meet only at 0.42, so the first grey stays darkest and the third is
        // never lighter than the second.
        return {
            RgbColor::white(std::min(std::max(darkest, 0.06), 0.18)).toColor(),
            RgbColor::white(std::min(std::max(lightest, 0.42), 0.68)).toColor(),
            RgbColor::white(std::min(std::max(mean, 0.22), 0.42)).toColor(),
        };
    }

    // Base: the strongest dark sample, else the darkest of all.
    const Sample* base = nullptr;
    double baseScore = 0;
    for (const Sample& sample : samples) {
        if (sample.brightness >= 0.3) {
            continue;
        }
        // Adding 1 lets a grey area score by its size, while full saturation at most doubles it:
        // 100 pixels at 0.5 score 150 and beat 140 grey ones.
        const double score = (sample.saturation + 1) * sample.count;
        if (!base || score > baseScore) {
            base = &sample;
            baseScore = score;
        }
    }
    if (!base) {
        for (const Sample& sample : samples) {
            if (!base || sample.brightness < base->brightness) {
                base = &sample;
            }
        }
    }

    struct Vivid {
        // Points into `samples`, which must not grow or be reordered from here on.
        const Sample* sample;
        double score;
    };
    std::vector<Vivid> vivid;
    for (const Sample& sample : samples) {
        if (sample.saturation >= 0.2 && sample.brightness > 0.08) {
            // The power favours strong colour: twice the saturation weighs about as much as 4.8
            // times the pixels. Brightness shifts the score far less.
            const double score = std::pow(sample.saturation, 2.25) * sample.count * (0.7 * sample.brightness + 0.55);
            vivid.push_back({&sample, score});
        }
    }
    std::stable_sort(vivid.begin(), vivid.end(), [](const Vivid& a, const Vivid& b) { return a.score > b.score; });

    const Sample* top = nullptr;
    if (!vivid.empty()) {
        top = vivid.front().sample;
    } else {
        // Without a vivid sample the most frequent one takes the role.
        for (const Sample& sample : samples) {
            if (!top || sample.count > top->count) {
                top = &sample;
            }
        }
    }

    std::optional<RgbColor> second;
    // A large light neutral area reads best as the second colour.
    const Sample* neutral = nullptr;
    for (const Sample& sample : samples) {
        if (sample.saturation < 0.12 && sample.brightness > 0.35 && (!neutral || sample.count > neutral->count)) {
            neutral = &sample;
        }
    }
    // The area must exceed 5 % of the counted pixels: of 1000, 51 are enough and 50 are not.
    if (neutral && qint64(neutral->count) * 20 > qint64(total)) {
        second = neutral->color;
    }
    if (!second) {
        // Entry 0 is `top` itself. The list runs by falling score, so the first colour far enough
        // away is also the strongest such one.
        for (size_t i = 1; i < vivid.size(); ++i) {
            if (distance(vivid[i].sample->color, top->color) > 0.24) {
                second = vivid[i].sample->color;
                break;
            }
        }
    }
    if (!second) {
        // Next choice is the most frequent sample of any saturation that stands apart from `top`.
        const Sample* far = nullptr;
        for (const Sample& sample : samples) {
            if (distance(sample.color, top->color) > 0.25 && (!far || sample.count > far->count)) {
                far = &sample;
            }
        }
        if (far) {
            second = far->color;
        }
    }
    if (!second) {
        const RgbColor& a = top->color;
        const RgbColor& b = base->color;
        constexpr double fraction = 0.35;
        // As a last resort, goes 35 % of the way from `top` to `base`: red 0.8 and 0.2 give 0.59.
        second = RgbColor{a.red + (b.red - a.red) * fraction, a.green + (b.green - a.green) * fraction,
                          a.blue + (b.blue - a.blue) * fraction, 1};
    }

    // The caps rise from base to top colour. With 0.76, a brightness of 0.9 is lowered to 0.76
    // while 0.5 stays.
    return {
        displayRgb(base->color, 0.32).toColor(),
        displayRgb(*second, 0.62).toColor(),
        displayRgb(top->color, 0.76).toColor(),
    };
}

} // namespace vt::ArtworkPaletteExtraction

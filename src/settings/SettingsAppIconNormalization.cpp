/*
 * Finds the smallest rectangle holding the sufficiently opaque pixels of an icon, cuts the icon
 * down to it and remembers the result by key. A remembered key skips the scan, so an icon that
 * changes needs a new key.
 */
#include "SettingsAppIconNormalization.h"

#include <QHash>

namespace vt::SettingsAppIconNormalization {

namespace {

QHash<QString, QImage>& cache()
{
    static QHash<QString, QImage> images;
    return images;
}

} // namespace

QImage image(const QImage& input, const QString& key)
{
    const auto cached = cache().constFind(key);
    if (cached != cache().constEnd()) {
        return *cached;
    }
    if (input.isNull()) {
        return input;
    }
    const QImage pixels = input.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const int width = pixels.width();
    const int height = pixels.height();
    // The bounds start inverted, so an image without a counted pixel ends with maximum below
    // minimum. Counted columns 4 to 27 give a width of 27 - 4 + 1 = 24.
    int minColumn = width;
    int maxColumn = 0;
    int minRow = height;
    int maxRow = 0;
    for (int row = 0; row < height; ++row) {
        const uchar* line = pixels.constScanLine(row);
        for (int column = 0; column < width; ++column) {
            // The conversion puts alpha in the fourth byte of each pixel. The crop is taken from
            // the input, which keeps its own format.
            if (line[column * 4 + 3] >= opaqueAlpha) {
                minColumn = std::min(minColumn, column);
                maxColumn = std::max(maxColumn, column);
                minRow = std::min(minRow, row);
                maxRow = std::max(maxRow, row);
            }
        }
    }
    if (maxColumn < minColumn || maxRow < minRow) {
        return input;
    }
    const QImage cropped = input.copy(QRect(minColumn, minRow, maxColumn - minColumn + 1, maxRow - minRow + 1));
    if (cropped.isNull()) {
        return input;
    }
    cache().insert(key, cropped);
    return cropped;
}

bool isCached(const QString& key)
{
    return cache().contains(key);
}

} // namespace vt::SettingsAppIconNormalization

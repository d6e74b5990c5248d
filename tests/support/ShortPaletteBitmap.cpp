#include "ShortPaletteBitmap.h"

#include <QtEndian>

namespace vt::test {

namespace {

void append16(QByteArray& out, quint16 value)
{
    const quint16 little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

void append32(QByteArray& out, quint32 value)
{
    const quint32 little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

} // namespace

QByteArray shortPaletteBitmap()
{
    constexpr int side = 8;
    constexpr quint32 pixelOffset = 14 + 40 + 2 * 4;
    QByteArray bytes;
    // File header.
    bytes.append("BM");
    append32(bytes, pixelOffset + side * side);
    append32(bytes, 0);
    append32(bytes, pixelOffset);
    // Info header: 8 bits per pixel, uncompressed, two colours used.
    append32(bytes, 40);
    append32(bytes, side);
    append32(bytes, side);
    append16(bytes, 1);
    append16(bytes, 8);
    append32(bytes, 0);
    append32(bytes, side * side);
    append32(bytes, 2835);
    append32(bytes, 2835);
    append32(bytes, 2);
    append32(bytes, 0);
    // Palette, blue-green-red-reserved.
    bytes.append("\xe0\x40\x20\x00", 4);
    bytes.append("\xf0\xf0\xf0\x00", 4);
    // Rows of 8 bytes need no padding. A third of the pixels are in range.
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int kind = (x + y) % 3;
            bytes.append(char(kind == 2 ? 219 : kind));
        }
    }
    return bytes;
}

} // namespace vt::test

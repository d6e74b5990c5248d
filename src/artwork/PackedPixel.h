#pragma once

#include <QtGlobal>

namespace vt::PackedPixel {

// Blends two 8-bit channels 16 bits apart at once; weight 0...256 gives a...b.
inline quint32 lerpPair(quint32 a, quint32 b, quint32 weight)
{
    return (((a & 0x00ff00ffu) * (256 - weight) + (b & 0x00ff00ffu) * weight) >> 8) & 0x00ff00ffu;
}

// Blends two 32-bit pixels channel by channel; weight 0...256 gives a...b.
inline quint32 lerp(quint32 a, quint32 b, quint32 weight)
{
    return lerpPair(a, b, weight) | (lerpPair(a >> 8, b >> 8, weight) << 8);
}

} // namespace vt::PackedPixel

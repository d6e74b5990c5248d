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

// a × firstShare + b × secondShare per channel, shares in 256ths summing to
// at most 256.
inline quint32 mix(quint32 a, quint32 b, quint32 firstShare, quint32 secondShare)
{
    const quint32 pair = (((a & 0x00ff00ffu) * firstShare + (b & 0x00ff00ffu) * secondShare) >> 8) & 0x00ff00ffu;
    const quint32 other =
        ((((a >> 8) & 0x00ff00ffu) * firstShare + ((b >> 8) & 0x00ff00ffu) * secondShare) >> 8) & 0x00ff00ffu;
    return pair | (other << 8);
}

// Every channel of `pixel` times alpha / 255, rounded.
inline quint32 scaled(quint32 pixel, quint32 alpha)
{
    quint64 t = ((quint64(pixel) | (quint64(pixel) << 24)) & 0x00ff00ff00ff00ffull) * alpha;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffull) + 0x0080008000800080ull) >> 8;
    t &= 0x00ff00ff00ff00ffull;
    return quint32(t) | quint32(t >> 24);
}

// Per channel (a + b + 1) / 2, as the processor's byte average.
inline quint32 averageUp(quint32 a, quint32 b)
{
    return (a | b) - (((a ^ b) & 0xfefefefeu) >> 1);
}

// Per channel (a + b) / 2.
inline quint32 averageDown(quint32 a, quint32 b)
{
    return (a & b) + (((a ^ b) & 0xfefefefeu) >> 1);
}

} // namespace vt::PackedPixel

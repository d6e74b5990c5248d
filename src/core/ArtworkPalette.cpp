/*
 * Supplies one shared palette of three greys, built on the first call.
 */
#include "ArtworkPalette.h"

namespace vt {

const ArtworkPalette& ArtworkPalette::fallback()
{
    static const ArtworkPalette value{
        QColor::fromRgbF(0.1f, 0.1f, 0.1f),
        QColor::fromRgbF(0.48f, 0.48f, 0.48f),
        QColor::fromRgbF(0.28f, 0.28f, 0.28f),
    };
    return value;
}

} // namespace vt

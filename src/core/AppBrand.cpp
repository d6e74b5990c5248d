#include "AppBrand.h"

namespace vt::AppBrand {

const QColor& electricBlue()
{
    static const QColor value = QColor::fromRgb(0, 111, 255);
    return value;
}

const QColor& iceBlue()
{
    static const QColor value = QColor::fromRgb(211, 230, 255);
    return value;
}

const QColor& deepCobalt()
{
    static const QColor value = QColor::fromRgb(0, 54, 125);
    return value;
}

const QColor& onyxBlack()
{
    static const QColor value = QColor::fromRgb(17, 17, 17);
    return value;
}

const ArtworkPalette& palette()
{
    static const ArtworkPalette value{deepCobalt(), electricBlue(), iceBlue()};
    return value;
}

} // namespace vt::AppBrand

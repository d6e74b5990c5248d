#pragma once

#include "ArtworkPalette.h"

#include <QColor>

namespace vt::AppBrand {

const QColor& electricBlue();
const QColor& iceBlue();
const QColor& deepCobalt();
const QColor& onyxBlack();

// Used whenever no cover palette exists.
const ArtworkPalette& palette();

} // namespace vt::AppBrand

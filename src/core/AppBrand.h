#pragma once

#include "ArtworkPalette.h"

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QSize>

class QPainter;

namespace vt::AppBrand {

const QColor& electricBlue();
const QColor& iceBlue();
const QColor& deepCobalt();
const QColor& onyxBlack();

// Used whenever no cover palette exists.
const ArtworkPalette& palette();

// The logo, two tilted speech bubbles with faces, drawn from its 224 x 174
// design space into `rect` (y down, from the rectangle's own origin). The eyes
// and mouth are cut out of the bubbles, so they show what lies behind.
// Answers false and draws nothing without an active painter.
bool drawLogo(QPainter* painter, const QRectF& rect, const QColor& color = Qt::black);

// The menu bar's 22 x 17 logo: a mask icon, drawn afresh at every paint in
// the palette's window-text colour, which the macOS menu bar tints to fit.
// Linux panels show icons as drawn and get a tile of their own instead
// (ApplicationIcon::trayIcon). Each call builds a new icon.
QIcon menuBarImage();
inline constexpr QSize menuBarImageSize{22, 17};

} // namespace vt::AppBrand

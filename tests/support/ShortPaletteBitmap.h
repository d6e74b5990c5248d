#pragma once

#include <QByteArray>

namespace vt::test {

// A 126-byte 8 × 8 BMP whose palette declares two colours (a blue and a near
// white) while most of its pixels use index 219, past the palette's end.
// Decoded as it stands it is an 8-bit indexed image with a 2-entry table.
QByteArray shortPaletteBitmap();

} // namespace vt::test

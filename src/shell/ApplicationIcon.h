#pragma once

#include <QIcon>
#include <QImage>

namespace vt::ApplicationIcon {

// The application's icon: the brand logo in white on a tile of the brand's
// blues, `pixels` square, with the clear margin desktop icons keep.
QImage image(int pixels);

// The tray's icon on a Linux panel, which shows an icon's own colours: the
// logo in white on a tile of a lighter blue that stands apart from a black
// panel and a white one alike, `pixels` square with a one-pixel margin.
QImage trayImage(int pixels);
// The tray image drawn afresh at whatever size the panel asks, through the
// StatusNotifierItem's pixmaps or the XEmbed tray's paint.
QIcon trayIcon();

// The windows' icon: the one the desktop's theme holds under the
// application's id, or the drawn one where no theme has it (a run from the
// build tree), at the sizes a window manager shows.
QIcon icon();

} // namespace vt::ApplicationIcon

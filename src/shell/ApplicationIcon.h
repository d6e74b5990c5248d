#pragma once

#include <QIcon>
#include <QImage>

namespace vt::ApplicationIcon {

// The application's icon: the brand logo in white on a tile of the brand's
// blues, `pixels` square, with the clear margin desktop icons keep.
QImage image(int pixels);

// The windows' icon: the one the desktop's theme holds under the
// application's id, or the drawn one where no theme has it (a run from the
// build tree), at the sizes a window manager shows.
QIcon icon();

} // namespace vt::ApplicationIcon

#pragma once

#include <QPoint>

class QWindow;

namespace vt::SwayPlacement {

// sway puts every floating X11 window in the middle of the output and
// ignores the place the window asks for; its own command moves it. Asks the
// sway the session runs (SWAYSOCK) to move the shown X11 window so that its
// top-left corner is at `topLeft`, and answers whether it asked. Nothing
// outside sway, nor on native Wayland.
bool place(QWindow* window, QPoint topLeft);

} // namespace vt::SwayPlacement

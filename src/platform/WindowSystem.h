#pragma once

#include <QString>

class QWindow;

namespace vt::WindowSystem {

// The windows are native Wayland surfaces. The compositor then places them
// and never says where, and no client can keep itself above other windows.
bool nativeWayland();

// Brings a shown top-level window forward with the keyboard focus, as a new
// launch of the application asks. On native Wayland the compositor gives the
// focus only with an activation token (xdg-activation), the one the launch
// was started with; elsewhere the window manager is asked directly.
void bringForward(QWindow* window, const QString& activationToken);

} // namespace vt::WindowSystem

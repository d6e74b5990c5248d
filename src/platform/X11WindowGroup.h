#pragma once

class QWindow;

namespace vt::X11WindowGroup {

// Keeps `window` in front of the application's other windows, the
// stays-on-top player among them, as a window that belongs to them: it is
// transient for the application's window group (WM_TRANSIENT_FOR the root
// window), so the window manager stacks it above the group's windows and in
// their layer, while minimising it or them stays apart. Qt rewrites the
// property whenever it shows a window, so this follows each show. A window
// of the application that is transient for no window of its own counts
// among the group's windows too, and its layer becomes this window's lowest:
// the application's other windows are transient for their own. Nothing off
// X11.
void keepInFrontOfGroup(QWindow* window);

} // namespace vt::X11WindowGroup

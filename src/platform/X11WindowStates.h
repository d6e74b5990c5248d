#pragma once

#include <QFlags>
#include <QtGlobal>

class QWindow;

namespace vt {

// The EWMH states of a top-level window (above others, on every desktop, off
// the taskbar and pager, full screen), changed through the window manager
// without re-creating the window. A window not mapped yet carries them in its
// own properties, which the window manager reads when it maps, and so does
// one no window manager manages (override-redirect), for taskbars and pagers
// to read; a mapped one asks the window manager. Off X11 only full screen has an effect, through Qt.
namespace X11WindowStates {

enum State {
    above = 1 << 0,
    // Sticky, and on all desktops (0xFFFFFFFF): window managers that do not
    // know the sticky state still honour the desktop.
    sticky = 1 << 1,
    skipTaskbar = 1 << 2,
    skipPager = 1 << 3,
    fullScreen = 1 << 4,
};
Q_DECLARE_FLAGS(States, State)

// Adds (`on`) or removes `states`, leaving the window's others.
void set(QWindow* window, States states, bool on);

// The states the window's _NET_WM_STATE and _NET_WM_DESKTOP properties hold
// now; nothing off X11.
States read(QWindow* window);

// The window is not on screen and no window manager holds it (no WM_STATE,
// or Withdrawn): one withdrawn behind the toolkit's back (a window manager
// obeying another client's unmap, `xdotool windowunmap`) while the toolkit
// still takes it for shown. A minimised window, or one on another desktop,
// is not withdrawn. False off X11.
bool withdrawn(QWindow* window);

// Whether the application talks to an X11 server.
bool available();

// A compositing manager owns the selection of the default screen
// (_NET_WM_CM_S0): translucent windows show what lies behind them.
bool compositing();

// A compositing manager runs and blurs what lies behind a window that asks
// through _KDE_NET_WM_BLUR_BEHIND_REGION: it announces the property on the
// root window (as KWin does) or lists it in the root's _NET_SUPPORTED. Under
// any other compositor what lies behind a translucent window shows through
// sharp.
bool blursBehind();

// Asks the compositor to blur what lies behind the whole window, or stops
// asking. Only where it blursBehind(); answers whether it was asked.
bool setBlurBehind(QWindow* window, bool blur);

// Lists the window's type as normal, then utility (_NET_WM_WINDOW_TYPE in
// order of preference): stacking window managers and taskbars take the first
// type they know, so it stays an ordinary window with its taskbar entry and
// full screen, while tiling ones (i3, sway) float a window that lists utility
// at all, at its own size. Qt writes the type when it creates the native
// window and when its flags change; the window manager reads it when it maps
// the window, so call it before each show.
void floatWhereTiled(QWindow* window);

// Asks the window manager to activate the top-level window that process
// `pid` names as its own (_NET_WM_PID), bringing it forward; answers whether
// there was one. It blocks on its own connection to the display: call it
// off the main thread.
bool activateWindowOf(qint64 pid);

} // namespace X11WindowStates

} // namespace vt

Q_DECLARE_OPERATORS_FOR_FLAGS(vt::X11WindowStates::States)

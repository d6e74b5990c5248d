#pragma once

#include "X11EventFilter.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

namespace vt {

// Keeps a guarded top-level window to the geometry the X server gives it,
// within the size its screen and its own limits allow. Any client can send
// the window a ConfigureNotify, and Qt takes a sent one's place and size as
// they stand; window managers send them to report a move, so one is not
// dropped, but its place and size are asked of the server. A size beyond
// the bounds, even the server's (where no window manager stands between,
// another client resizes the window at will), is cut to them before Qt sees
// it, and the server is asked for the cut size. Main thread only.
class X11GeometryGuard final : public X11EventFilter {
public:
    static X11GeometryGuard& shared();

    // Guards a top-level widget's window from now on, whenever it has one.
    void guard(QWidget* window);

    // `geometry`'s size (Qt's coordinates) held between the window's minimum
    // size and the smaller of its maximum size and the whole screen it lies
    // on (full screen covers that, no more).
    static QSize bounded(const QWidget& window, const QRect& geometry);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    X11GeometryGuard();

    struct Guarded {
        QPointer<QWidget> window;
        // The size past the bounds the server last reported, which the
        // server has been asked once to change: a window manager that keeps
        // it is not asked again for every report.
        QSize refused;
    };
    Guarded* guarded(quint32 id);

    std::vector<Guarded> m_guarded;
};

} // namespace vt

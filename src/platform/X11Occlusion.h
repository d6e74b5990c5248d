#pragma once

#include "X11EventFilter.h"

#include <QSet>

class QWindow;

namespace vt {

// Which of the application's windows the X server reports fully obscured by
// other windows (VisibilityNotify). The server tells only where no
// compositor redirects the windows; under one, and off X11, no window is
// ever obscured. An UnmapNotify or VisibilityNotify that another client sent
// to a window of the application is dropped before Qt sees it. Main thread
// only.
class X11Occlusion final : public X11EventFilter {
    Q_OBJECT
public:
    static X11Occlusion& shared();

    // Asks the server for the visibility of the window's native window, once
    // per native window; nothing before it has one.
    void watch(QWindow* window);
    bool isFullyObscured(const QWindow* window) const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // Some watched window became fully obscured or stopped being so.
    void obscuredChanged();

private:
    X11Occlusion();

    QSet<quint32> m_watched;
    QSet<quint32> m_obscured;
};

} // namespace vt

#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace vt {

// A filter of the events the application reads off its X connection, owned
// by the application. It is installed only where there is an X connection;
// elsewhere it sees nothing. Main thread only.
class X11EventFilter : public QObject, public QAbstractNativeEventFilter {
protected:
    X11EventFilter();
};

} // namespace vt

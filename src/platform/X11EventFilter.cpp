/*
 * Makes the application object the filter's parent and installs the filter there if an X
 * connection exists, so the application must be created before any filter.
 */
#include "X11EventFilter.h"

#include "X11NetWmState.h"

#include <QCoreApplication>

namespace vt {

X11EventFilter::X11EventFilter() : QObject(QCoreApplication::instance())
{
#if VT_HAVE_XCB
    if (X11NetWmState::connection()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
#endif
}

} // namespace vt

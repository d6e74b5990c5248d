/*
 * Hands out the accessibility settings for the process: the installed object while it is alive,
 * else a desktop one made on demand.
 */
#include "Accessibility.h"

#include "DesktopAccessibility.h"

#include <QCoreApplication>
#include <QPointer>

namespace vt {

namespace {

QPointer<Accessibility>& installed()
{
    static QPointer<Accessibility> accessibility;
    return accessibility;
}

QPointer<Accessibility>& desktop()
{
    static QPointer<Accessibility> accessibility;
    return accessibility;
}

} // namespace

Accessibility& Accessibility::application()
{
    if (installed()) {
        return *installed();
    }
    // The application is its parent and deletes it; the QPointer then reads null, and a later call
    // makes a new one.
    if (!desktop()) {
        desktop() = new DesktopAccessibility(QCoreApplication::instance());
    }
    return *desktop();
}

void Accessibility::setApplication(Accessibility* accessibility)
{
    installed() = accessibility;
}

} // namespace vt

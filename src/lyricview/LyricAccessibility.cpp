/*
 * Registers a Qt accessibility factory that answers for LyricSurface objects.
 */
#include "LyricAccessibility.h"

#include "LyricSurface.h"

#include <QAccessibleWidget>

namespace vt::LyricAccessibility {

namespace {

QAccessibleInterface* staticText(const QString&, QObject* object)
{
    if (qobject_cast<LyricSurface*>(object)) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StaticText);
    }
    // Null lets Qt go on to its other factories.
    return nullptr;
}

} // namespace

void install()
{
    // The static's initialiser runs once, so repeated calls add no second factory.
    static const bool installed = [] {
        QAccessible::installFactory(staticText);
        return true;
    }();
    (void)installed;
}

} // namespace vt::LyricAccessibility

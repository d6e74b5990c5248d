#include "ApplicationIdentity.h"

#include "ApplicationIcon.h"

#include <QApplication>

namespace vt::ApplicationIdentity {

void apply()
{
    QApplication::setOrganizationName(QStringLiteral("Versetide"));
    // The X11 window class comes from this name, so it must match the
    // desktop entry's StartupWMClass.
    QApplication::setApplicationName(QStringLiteral("Versetide"));
    QApplication::setApplicationVersion(QStringLiteral(VT_VERSION));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopFileName));
    QApplication::setWindowIcon(ApplicationIcon::icon());
}

} // namespace vt::ApplicationIdentity

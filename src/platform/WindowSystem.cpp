#include "WindowSystem.h"

#include <QGuiApplication>
#include <QWindow>

namespace vt::WindowSystem {

bool nativeWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void bringForward(QWindow* window, const QString& activationToken)
{
    if (!window || !window->isVisible()) {
        return;
    }
    window->raise();
    // Qt's xdg-shell takes the token from the environment when it asks the
    // compositor, and spends it.
    if (nativeWayland() && !activationToken.isEmpty()) {
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    }
    window->requestActivate();
}

} // namespace vt::WindowSystem

/*
 * Keeps the application's windows out of the taskbar under the accessory policy by setting an X11
 * state on each one. addWindow() registers a window and its event filter, and setPolicy() applies
 * a change to the registered windows at once. The state belongs to the native window while it is
 * shown, so eventFilter() has applyTo() run again after Show and on Expose.
 */
#include "ActivationPolicy.h"

#include "X11WindowStates.h"

#include <QEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace vt {

namespace {

// Neither owned nor tracked: whoever installs a policy has to put nullptr back before destroying
// it.
ActivationPolicy* installed = nullptr;

} // namespace

ActivationPolicy& ActivationPolicy::application()
{
    if (installed) {
        return *installed;
    }
    static WindowActivationPolicy* desktop = new WindowActivationPolicy;
    return *desktop;
}

void ActivationPolicy::setApplication(ActivationPolicy* policy)
{
    installed = policy;
}

WindowActivationPolicy::WindowActivationPolicy(QObject* parent) : QObject(parent)
{
}

void WindowActivationPolicy::addWindow(QWidget* window)
{
    if (!window || m_windows.contains(window)) {
        return;
    }
    m_windows.append(window);
    window->installEventFilter(this);
    applyTo(window);
}

void WindowActivationPolicy::setPolicy(Policy policy)
{
    m_policy = policy;
    for (const QPointer<QWidget>& window : std::as_const(m_windows)) {
        applyTo(window);
    }
}

bool WindowActivationPolicy::systemTrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool WindowActivationPolicy::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        // The window is mapped on the next turn; the states go to the mapped window.
        QPointer<QWidget> window = qobject_cast<QWidget*>(watched);
        // The QPointer covers a window deleted before the timer fires, and the context object
        // drops the call if the policy goes first.
        QTimer::singleShot(0, this, [this, window] { applyTo(window); });
        // Expose goes to the QWindow, not the widget, so the handle needs the filter too.
        // Installing it again on a later Show does not double it.
        if (window && window->windowHandle()) {
            window->windowHandle()->installEventFilter(this);
        }
    } else if (event->type() == QEvent::Expose) {
        // The window manager may drop states set while it still withdraws the
        // window from an earlier hide: set them again once it shows.
        for (const QPointer<QWidget>& window : std::as_const(m_windows)) {
            if (window && static_cast<QObject*>(window->windowHandle()) == watched
                && window->windowHandle()->isExposed()) {
                applyTo(window);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowActivationPolicy::applyTo(QWidget* window) const
{
    // Deleted windows stay in the list as null pointers and are passed over here; a hidden one
    // gets its state at its next Show.
    if (!window || !window->isVisible() || !window->windowHandle()) {
        return;
    }
    X11WindowStates::set(window->windowHandle(), X11WindowStates::skipTaskbar, m_policy == Policy::accessory);
}

} // namespace vt

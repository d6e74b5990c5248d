#include "PlayerWindow.h"

#include "SwayPlacement.h"
#include "X11Occlusion.h"
#include "X11WindowStates.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace vt {

namespace {

// How long after it shows the player is put back where it was to show.
constexpr qint64 placingMs = 1500;

} // namespace

WidgetPlayerWindow::WidgetPlayerWindow(QWidget* widget, QObject* parent) : PlayerWindow(parent), m_widget(widget)
{
    // An ordinary window type: window managers refuse full screen to tool
    // windows. The pager is skipped through the window's states.
    widget->setWindowFlag(Qt::Window, true);
    widget->setWindowFlag(Qt::FramelessWindowHint, true);
    widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
    widget->installEventFilter(this);
    connect(&X11Occlusion::shared(), &X11Occlusion::obscuredChanged, this, &PlayerWindow::exposureChanged);
}

bool WidgetPlayerWindow::isFullScreen() const
{
    return m_widget && m_widget->isFullScreen();
}

void WidgetPlayerWindow::setFloatingPanel(bool floating)
{
    // As a floating panel does, the flag sets the level; a level set after
    // it has the last word.
    m_floating = floating;
    m_level = floating ? floatingLevel : normalLevel;
    applyStates();
}

void WidgetPlayerWindow::setLevel(int level)
{
    m_level = level;
    applyStates();
}

void WidgetPlayerWindow::setCollectionBehavior(quint64 behavior)
{
    m_behavior = behavior;
    applyStates();
}

void WidgetPlayerWindow::applyStates()
{
    // Before the first show there is no native window; the show applies them.
    if (!m_widget || !m_widget->windowHandle()) {
        return;
    }
    QWindow* window = m_widget->windowHandle();
    const bool onTop = m_level >= floatingLevel;
    X11WindowStates::set(window, X11WindowStates::above, onTop);
    X11WindowStates::set(window, X11WindowStates::sticky, (m_behavior & canJoinAllSpaces) != 0);
    // The taskbar entry is the application's presence (ActivationPolicy).
    X11WindowStates::set(window, X11WindowStates::skipPager, true);
}

bool WidgetPlayerWindow::isVisible() const
{
    return m_widget && m_widget->isVisible();
}

bool WidgetPlayerWindow::isMiniaturized() const
{
    return m_widget && m_widget->isMinimized();
}

bool WidgetPlayerWindow::isExposed() const
{
    const QWindow* window = m_widget ? m_widget->windowHandle() : nullptr;
    return window && window->isExposed() && !X11Occlusion::shared().isFullyObscured(window);
}

void WidgetPlayerWindow::orderOut()
{
    if (m_widget) {
        m_widget->hide();
    }
}

void WidgetPlayerWindow::orderFront()
{
    if (!m_widget) {
        return;
    }
    // A window the window manager withdrew behind Qt's back is still shown
    // to Qt, whose show() then does nothing: hidden first, it maps again with
    // its frame and states, as after any hide.
    if (m_widget->isVisible() && X11WindowStates::withdrawn(m_widget->windowHandle())) {
        m_widget->hide();
    }
    m_widget->show();
    m_widget->raise();
}

void WidgetPlayerWindow::deminiaturize()
{
    if (m_widget && m_widget->isMinimized()) {
        m_widget->showNormal();
    }
}

void WidgetPlayerWindow::makeKeyAndOrderFront()
{
    if (m_widget) {
        orderFront();
        if (m_activates) {
            m_widget->activateWindow();
        }
    }
}

void WidgetPlayerWindow::toggleFullScreen()
{
    if (m_widget && m_widget->windowHandle()) {
        const bool enter = !m_widget->isFullScreen();
        if (enter) {
            m_frameBeforeFullScreen = m_widget->geometry();
            m_fullScreenAsked = true;
        }
        X11WindowStates::set(m_widget->windowHandle(), X11WindowStates::fullScreen, enter);
    }
}

void WidgetPlayerWindow::miniaturize()
{
    if (m_widget) {
        m_widget->showMinimized();
    }
}

void WidgetPlayerWindow::close()
{
    orderOut();
}

bool WidgetPlayerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget) {
        switch (event->type()) {
        case QEvent::Show:
            // Exposure is told to the native window, which exists from now on.
            // It is not mapped yet: the window manager reads its states when
            // it maps it (a hidden window loses them).
            if (QWindow* window = m_widget->windowHandle()) {
                window->installEventFilter(this);
                X11Occlusion::shared().watch(window);
                X11WindowStates::floatWhereTiled(window);
            }
            applyStates();
            m_statesPending = true;
            m_shownAt = m_widget->geometry().topLeft();
            emit exposureChanged();
            break;
        case QEvent::Hide:
            emit exposureChanged();
            break;
        case QEvent::Move:
            // sway centres the window again when the window resizes itself
            // while it settles: place it again, for a moment only, so that
            // the user's own drags are never fought.
            if (!m_placing.hasExpired() && m_widget->pos() != m_shownAt) {
                SwayPlacement::place(m_widget->windowHandle(), m_shownAt);
            }
            break;
        case QEvent::WindowStateChange:
            if (m_widget->isMinimized()) {
                emit miniaturized();
            } else {
                emit deminiaturized();
            }
            if (m_fullScreen != m_widget->isFullScreen()) {
                m_fullScreen = m_widget->isFullScreen();
                if (m_fullScreen && !m_fullScreenAsked) {
                    m_frameBeforeFullScreen = QRect();
                }
                m_fullScreenAsked = false;
                emit fullScreenChanged();
            }
            break;
        default:
            break;
        }
    } else if (m_widget && watched == m_widget->windowHandle() && event->type() == QEvent::Expose) {
        // The window manager may drop states written before the map while it
        // still withdraws the window from an earlier hide: ask again once mapped.
        if (m_statesPending && m_widget->windowHandle()->isExposed()) {
            m_statesPending = false;
            applyStates();
            if (SwayPlacement::place(m_widget->windowHandle(), m_shownAt)) {
                m_placing.setRemainingTime(placingMs);
            }
        }
        emit exposureChanged();
    }
    return PlayerWindow::eventFilter(watched, event);
}

} // namespace vt

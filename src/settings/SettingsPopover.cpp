#include "SettingsPopover.h"

#include "SettingsLook.h"

#include "platform/X11WindowStates.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace vt {

SettingsPopover::SettingsPopover(QWidget* opener, int width)
    // A popup of the opener's window: on X11 a window no window manager
    // manages (override-redirect), so that none tiles it, centres it, frames
    // it, gives it the focus or a place in a taskbar, pager or window
    // switcher; it lies where it is put, in front of every managed window,
    // the player kept on top among them. It stays transient for the opener's
    // window (WM_TRANSIENT_FOR), which taskbars read. On Wayland the same
    // window is a popup placed beside its opener.
    : QWidget(opener ? opener->window() : nullptr,
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_opener(opener)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedWidth(width);
    // Draws with its opener's look.
    QWidget* root = opener ? opener->window() : nullptr;
    if (root) {
        SettingsLook::install(this, const_cast<SettingsLook*>(&SettingsLook::of(root)));
        setPalette(root->palette());
    }
}

SettingsPopover::~SettingsPopover()
{
    qApp->removeEventFilter(this);
}

void SettingsPopover::open()
{
    adjustSize();
    place();
    qApp->installEventFilter(this);
    show();
    raise();
    // For taskbars and pagers that list every window they find; Qt writes
    // the window's states afresh when it shows it.
    X11WindowStates::set(windowHandle(), X11WindowStates::skipTaskbar | X11WindowStates::skipPager, true);
}

void SettingsPopover::refit()
{
    adjustSize();
    place();
}

void SettingsPopover::place()
{
    if (!m_opener) {
        return;
    }
    const QRect anchor(m_opener->mapToGlobal(QPoint(0, 0)), m_opener->size());
    QPoint topLeft(anchor.center().x() - width() / 2, anchor.bottom() + 4);
    if (const QScreen* screen = m_opener->screen()) {
        const QRect area = screen->availableGeometry();
        if (topLeft.y() + height() > area.bottom()) {
            topLeft.setY(anchor.top() - 4 - height());
        }
        topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - width())));
    }
    move(topLeft);
}

void SettingsPopover::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Wrapped text can take its full height only once shown: a popover above
    // its opener grows upwards, never over it.
    if (isVisible()) {
        place();
    }
}

void SettingsPopover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    qApp->removeEventFilter(this);
    emit closed();
}

bool SettingsPopover::eventFilter(QObject* watched, QEvent* event)
{
    if (!isVisible()) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (!watched->isWidgetType()) {
            break;
        }
        const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
        const bool insideSelf = frameGeometry().contains(global.toPoint());
        const bool onOpener = m_opener && m_opener->isVisible()
            && QRect(m_opener->mapToGlobal(QPoint(0, 0)), m_opener->size()).contains(global.toPoint());
        if (!insideSelf && !onOpener) {
            hide();
        }
        break;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            hide();
            return true;
        }
        break;
    case QEvent::ApplicationDeactivate:
        hide();
        break;
    default:
        break;
    }
    return false;
}

void SettingsPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const SettingsLook& look = SettingsLook::of(this);
    painter.fillRect(rect(), look.color(SettingsAppearance::card()));
    painter.setPen(look.color(SettingsAppearance::outline()));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace vt

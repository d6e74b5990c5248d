/*
 * Filters the focus a line edit would normally accept and paints its own rounded field behind the
 * text. Focus requests are judged by their reason, and a click raises a flag that lets its own
 * focus through. An event filter on the top-level window drops the focus on activation; the filter
 * moves along when the field lands in another window.
 */
#include "SettingsSearchField.h"

#include "SettingsLook.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace vt {

SettingsSearchField::SettingsSearchField(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("settings-search"));
    setPlaceholderText(QStringLiteral("Search settings"));
    setAccessibleName(QStringLiteral("Search settings"));
    setFocusPolicy(Qt::StrongFocus);
    setFrame(false);
    setClearButtonEnabled(true);
    setFont(SettingsAppearance::font(13));
    // The left margin keeps the text clear of the magnifier, whose handle ends at x = 18.
    setTextMargins(22, 0, 4, 0);
    setFixedHeight(28);
    // The rounded field is ours; the line edit draws only text and caret.
    QPalette clear = palette();
    // The base class paints after the rounded field, so an opaque base colour would cover it.
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
}

QSize SettingsSearchField::sizeHint() const
{
    return {180, 28};
}

void SettingsSearchField::showText(const QString& value)
{
    if (text() != value) {
        setText(value);
    }
}

void SettingsSearchField::focusInEvent(QFocusEvent* event)
{
    // The popup reason covers focus coming back when a popup, such as the context menu, closes.
    const bool allowed = m_handlingClick || event->reason() == Qt::TabFocusReason
        || event->reason() == Qt::MouseFocusReason || event->reason() == Qt::PopupFocusReason;
    // The base handler is skipped, so the line edit does not start its caret for a refused focus.
    if (!allowed) {
        // Refused: the window's first focus, its return to the front, or a
        // programmatic request.
        clearFocus();
        return;
    }
    QLineEdit::focusInEvent(event);
}

void SettingsSearchField::mousePressEvent(QMouseEvent* event)
{
    // Raised before setFocus(), which can run focusInEvent() at once, and kept through the base
    // handler, so neither focusInEvent() nor the window filter takes the focus from this click.
    m_handlingClick = true;
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
    }
    QLineEdit::mousePressEvent(event);
    m_handlingClick = false;
}

void SettingsSearchField::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::ParentChange) {
        watchWindow();
    }
}

void SettingsSearchField::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    // The window may have changed since the field got its parent.
    watchWindow();
}

void SettingsSearchField::watchWindow()
{
    QWidget* top = window();
    // Called on each show and each change of parent; this check keeps the filter from being
    // installed again on the same window.
    if (top == m_watchedWindow) {
        return;
    }
    if (m_watchedWindow) {
        m_watchedWindow->removeEventFilter(this);
    }
    // A field without a parent is its own window and has nothing to watch.
    m_watchedWindow = top != this ? top : nullptr;
    if (m_watchedWindow) {
        m_watchedWindow->installEventFilter(this);
    }
}

bool SettingsSearchField::eventFilter(QObject* watched, QEvent* event)
{
    // A click that activates the window may also be the one that focuses the field, so the flag
    // spares it.
    if (watched == m_watchedWindow && event->type() == QEvent::WindowActivate && !m_handlingClick && hasFocus()) {
        clearFocus();
    }
    // The window still has to handle its own events, so nothing is swallowed.
    return false;
}

void SettingsSearchField::paintEvent(QPaintEvent* event)
{
    {
        // This painter must be gone before QLineEdit::paintEvent() opens its own on the same
        // widget, hence the enclosing block.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const SettingsLook& look = SettingsLook::of(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        painter.fillPath(shape, look.dark() ? QColor(255, 255, 255, 24) : QColor(0, 0, 0, 14));
        painter.setPen(QPen(hasFocus()
                                ? SettingsAppearance::withOpacity(SettingsAppearance::accent(), 0.7)
                                : SettingsAppearance::withOpacity(look.color(SettingsAppearance::outline()), 0.6),
                            hasFocus() ? 2 : 0.5));
        painter.drawPath(shape);
        // The magnifier.
        const QColor glass = look.color(SettingsAppearance::secondary());
        painter.setPen(QPen(glass, 1.4));
        painter.setBrush(Qt::NoBrush);
        // At a height of 28 the lens is centred at (12, 13) and the handle runs from (15, 16) to
        // (18, 19).
        const QPointF centre(12, height() / 2.0 - 1);
        painter.drawEllipse(centre, 4.2, 4.2);
        painter.drawLine(centre + QPointF(3, 3), centre + QPointF(6, 6));
    }
    QLineEdit::paintEvent(event);
}

} // namespace vt

/*
 * Describes the transport buttons and the playback bar to assistive technology. install()
 * registers factory() with Qt, which calls it with a class name and an object when an interface is
 * wanted. The interfaces keep no values of their own: they ask the widget at each query and leave
 * other kinds of text to QAccessibleWidget.
 */
#include "CinemaAccessible.h"

#include "PlaybackBar.h"
#include "TransportButton.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace vt::CinemaAccessible {

namespace {

class TransportButtonInterface final : public QAccessibleWidget {
public:
    explicit TransportButtonInterface(TransportButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    // The cast holds because the constructor accepts nothing but a TransportButton.
    TransportButton* button() const { return static_cast<TransportButton*>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Value:
            return button()->accessibleValue();
        case QAccessible::Help:
            return button()->toolTip();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override
    {
        // The press of a disabled button and unknown action names are ignored.
        if (action == pressAction() && button()->isEnabled()) {
            button()->click();
        }
    }
};

class PlaybackBarInterface final : public QAccessibleWidget {
public:
    explicit PlaybackBarInterface(PlaybackBar* bar) : QAccessibleWidget(bar, QAccessible::Slider) {}

    PlaybackBar* bar() const { return static_cast<PlaybackBar*>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return QStringLiteral("Playback position");
        case QAccessible::Value:
            return bar()->elapsedText();
        case QAccessible::Help:
            return bar()->helpText();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Reported as not focusable whatever the widget's focus policy says; the value is changed
        // through the two actions below.
        s.focusable = false;
        return s;
    }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }

    void doAction(const QString& action) override
    {
        if (action == increaseAction()) {
            bar()->accessibilityIncrement();
        } else if (action == decreaseAction()) {
            bar()->accessibilityDecrement();
        }
    }
};

QAccessibleInterface* factory(const QString& key, QObject* object)
{
    // The key is the meta-object's class name with its namespace, so renaming or moving the class
    // must change this string too. Otherwise the control silently falls back to Qt's plain
    // interface.
    if (key == QLatin1StringView("vt::TransportButton")) {
        return new TransportButtonInterface(static_cast<TransportButton*>(object));
    }
    if (key == QLatin1StringView("vt::PlaybackBar")) {
        return new PlaybackBarInterface(static_cast<PlaybackBar*>(object));
    }
    // Null tells Qt that this factory has no answer, and it goes on looking elsewhere.
    return nullptr;
}

} // namespace

void install()
{
    // The static's initialiser runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace vt::CinemaAccessible

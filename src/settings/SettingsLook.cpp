/*
 * Holds the drawing state of the settings window and hands it to controls. install() hangs a look
 * on a root widget as a dynamic property, and of() finds it by climbing the parents. palette() is
 * a snapshot computed on each call, so whoever applies it has to ask again after changed().
 */
#include "SettingsLook.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace vt {

namespace {

constexpr const char* lookProperty = "vtSettingsLook";

} // namespace

SettingsLook::SettingsLook(QObject* parent) : QObject(parent)
{
}

void SettingsLook::setState(const State& state)
{
    if (state == m_state) {
        return;
    }
    m_state = state;
    emit changed();
}

QPalette SettingsLook::palette() const
{
    using namespace SettingsAppearance;
    QPalette p;
    const QColor textColor = color(text());
    const QColor secondaryColor = color(secondary());
    // Active and inactive get the same text colours, so the text does not change when the window
    // loses focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::WindowText, textColor);
        p.setColor(group, QPalette::Text, textColor);
        p.setColor(group, QPalette::ButtonText, textColor);
        p.setColor(group, QPalette::PlaceholderText, secondaryColor);
    }
    // Disabled text is the normal colour at 40 percent opacity, so it follows light and dark
    // without colours of its own.
    const QColor disabledText = withOpacity(textColor, 0.4);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::PlaceholderText, withOpacity(secondaryColor, 0.4));
    // Without a group argument, setColor() covers active, inactive and disabled alike.
    p.setColor(QPalette::Window, color(canvas()));
    p.setColor(QPalette::Base, color(card()));
    p.setColor(QPalette::AlternateBase, color(sidebar()));
    p.setColor(QPalette::Button, color(action()));
    p.setColor(QPalette::Mid, color(outline()));
    p.setColor(QPalette::Midlight, color(selection()));
    p.setColor(QPalette::Dark, color(pressed()));
    p.setColor(QPalette::Highlight, accent());
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, color(card()));
    p.setColor(QPalette::ToolTipText, textColor);
    p.setColor(QPalette::Light, color(canvas()));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 80));
    return p;
}

void SettingsLook::install(QWidget* root, SettingsLook* look)
{
    // Stored as a plain QObject pointer, without ownership: `look` must outlive any lookup below
    // `root`. Installing again replaces the earlier look.
    root->setProperty(lookProperty, QVariant::fromValue(static_cast<QObject*>(look)));
}

// The search starts at the widget itself, and a property holding null is passed over in favour of
// the next parent. A control asked before it is placed under the root gets the fallback, so a
// reference taken that early does not turn into the window's look later.
const SettingsLook& SettingsLook::of(const QWidget* widget)
{
    static SettingsLook fallback;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(lookProperty);
        if (value.isValid()) {
            if (auto* look = qobject_cast<SettingsLook*>(value.value<QObject*>())) {
                return *look;
            }
        }
    }
    return fallback;
}

} // namespace vt

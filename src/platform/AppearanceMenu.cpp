/*
 * Gives a menu and its submenus a palette that follows the dark or light setting of an
 * Accessibility object. The palette is built by look() and spread by applyAppearance(), which runs
 * at construction, on the changed signal and again just before the menu shows. Secondary items are
 * marked by a dynamic property on their QAction, which initStyleOption() reads while an item's
 * style option is filled in, so marking an action needs no bookkeeping in the menu.
 */
#include "AppearanceMenu.h"

#include "Accessibility.h"

#include <QAction>
#include <QApplication>
#include <QStyleOptionMenuItem>
#include <QVariant>

namespace vt {

namespace {

constexpr const char* secondaryProperty = "vtSecondary";

QColor grey(double level, double alpha = 1)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

} // namespace

AppearanceMenu::AppearanceMenu(QWidget* parent, Accessibility* accessibility)
    : QMenu(parent), m_accessibility(accessibility ? accessibility : &Accessibility::application())
{
    connect(m_accessibility, &Accessibility::changed, this, &AppearanceMenu::applyAppearance);
    // Submenus made by addMenu() are windows of their own, which take no
    // palette from their parent: they get it as the menu opens.
    connect(this, &QMenu::aboutToShow, this, &AppearanceMenu::applyAppearance);
    applyAppearance();
}

void AppearanceMenu::setSecondary(QAction* action, bool secondary)
{
    action->setProperty(secondaryProperty, secondary);
}

bool AppearanceMenu::isSecondary(const QAction* action)
{
    return action && action->property(secondaryProperty).toBool();
}

QPalette AppearanceMenu::look(bool dark)
{
    QPalette p = QApplication::palette("QMenu");
    if (!dark) {
        return p;
    }
    const QColor surface = grey(0.16);
    const QColor text = grey(0.94);
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase}) {
        p.setColor(role, surface);
    }
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText}) {
        p.setColor(role, text);
    }
    // Must follow the loops above, since setColor() without a group writes the disabled group too.
    // Over the 0.16 surface, 0.94 at alpha 0.35 reads as about 0.43.
    const QColor disabled = grey(0.94, 0.35);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabled);
    }
    // The separators' and the frame's shades, on the dark surface.
    p.setColor(QPalette::Light, grey(0.24));
    p.setColor(QPalette::Midlight, grey(0.22));
    p.setColor(QPalette::Mid, grey(0.3));
    p.setColor(QPalette::Dark, grey(0.08));
    p.setColor(QPalette::Shadow, grey(0));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

QColor AppearanceMenu::secondaryText(const QPalette& palette)
{
    QColor color = palette.color(QPalette::Active, QPalette::Text);
    color.setAlphaF(0.55f);
    return color;
}

void AppearanceMenu::applyAppearance()
{
    // The QPointer turns null if the accessibility object dies before the menu, which then falls
    // back to the light look.
    const QPalette palette = look(m_accessibility && m_accessibility->darkAppearance());
    setPalette(palette);
    // The search is recursive, so nested submenus are reached too.
    for (QMenu* submenu : findChildren<QMenu*>()) {
        submenu->setPalette(palette);
    }
}

void AppearanceMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    // Disabled items keep their disabled colour, so a secondary mark never makes them look usable.
    // Only the option's copy of the palette changes, not the menu's.
    if (isSecondary(action) && (option->state & QStyle::State_Enabled)) {
        const QColor secondary = secondaryText(option->palette);
        for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
            option->palette.setColor(role, secondary);
        }
    }
}

} // namespace vt

#pragma once

#include <QMenu>
#include <QPointer>

class QAction;

namespace vt {

class Accessibility;

// A menu drawn in the application's light or dark appearance, as the
// desktop's own menus are, and following it while it lives; its submenus
// take the same look. An item marked secondary keeps working but reads in
// the secondary text colour.
class AppearanceMenu : public QMenu {
    Q_OBJECT
public:
    explicit AppearanceMenu(QWidget* parent = nullptr, Accessibility* accessibility = nullptr);

    static void setSecondary(QAction* action, bool secondary = true);
    static bool isSecondary(const QAction* action);

    // The palette of a menu in the dark or light appearance, and the colour
    // of a secondary item's text in it.
    static QPalette look(bool dark);
    static QColor secondaryText(const QPalette& palette);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

private:
    void applyAppearance();

    QPointer<Accessibility> m_accessibility;
};

} // namespace vt

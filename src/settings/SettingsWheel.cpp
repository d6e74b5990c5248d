#include "SettingsWheel.h"

#include <QEvent>
#include <QWidget>

namespace vt::SettingsWheel {

namespace {

// Leaves the turn unaccepted, so the application hands it to the parents
// and the page's scroll area takes it.
class UnfocusedWheel final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel || static_cast<QWidget*>(watched)->hasFocus()) {
            return false;
        }
        event->ignore();
        return true;
    }
};

} // namespace

void leaveToPageUnlessFocused(QWidget* control)
{
    if (control->focusPolicy() == Qt::WheelFocus) {
        control->setFocusPolicy(Qt::StrongFocus);
    }
    control->installEventFilter(new UnfocusedWheel(control));
}

} // namespace vt::SettingsWheel

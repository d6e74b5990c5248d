#pragma once

#include <QPointer>
#include <QWidget>

namespace vt {

// A small frameless popup of fixed width beside its opener, in front of the
// opener's window and of every window of the application. A press
// outside it closes it, and so does Escape; a press on the opener passes
// through untouched, so the opener decides (it toggles).
class SettingsPopover : public QWidget {
    Q_OBJECT
public:
    SettingsPopover(QWidget* opener, int width);
    ~SettingsPopover() override;

    // Shows the popover below the opener (above it when the screen has no room).
    void open();
    // Takes the height its content needs now and places itself again.
    void refit();
    QWidget* opener() const { return m_opener; }

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QPointer<QWidget> m_opener;
};

} // namespace vt

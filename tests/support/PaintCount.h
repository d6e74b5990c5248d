#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace vt::test {

// Counts the paint events of a window's widgets from now on.
class PaintCount final : public QObject {
public:
    explicit PaintCount(QWidget* window) : m_window(window) { QCoreApplication::instance()->installEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == m_window) {
            ++count;
        }
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace vt::test

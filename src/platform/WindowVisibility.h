#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace vt {

// Whether a view can be seen: it and its ancestors are shown, its window is
// not minimised, the window system has exposed it and the X server does not
// report it fully obscured by other windows (X11Occlusion; under a compositor
// a covered window still counts as visible).
class WindowVisibility : public QObject {
    Q_OBJECT
public:
    explicit WindowVisibility(QWidget* view, QObject* parent = nullptr);

    bool isVisible() const { return m_visible; }

signals:
    void visibleChanged(bool visible);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void update();
    bool compute() const;

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_top;
    QPointer<QWindow> m_handle;
    bool m_visible = false;
};

} // namespace vt

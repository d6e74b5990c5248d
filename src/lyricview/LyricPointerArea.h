#pragma once

#include "platform/WindowDragGesture.h"

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

namespace vt {

class WindowMover;

// The transparent hit area over a lyric row: a press that moves 4 points or
// more drags the window; one released within 4 points and inside the row's
// visible part activates the row. Entering and leaving are reported for the
// hover highlight, enabled or not.
class LyricPointerArea final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal dragThreshold = 4;
    // The lyric column and the hit area over a row tell a press from a
    // drag alike.
    static WindowDragGesture gesture(WindowMover& mover)
    {
        return {mover, dragThreshold, WindowDragGesture::Reach::atLeast};
    }

    // A null mover is the application's.
    explicit LyricPointerArea(QWidget* parent = nullptr, WindowMover* mover = nullptr);

    void setEnabledForActivation(bool enabled) { m_enabled = enabled; }
    bool isEnabledForActivation() const { return m_enabled; }
    void setActivate(std::function<void()> activate) { m_activate = std::move(activate); }
    void setHover(std::function<void(bool)> hover) { m_hover = std::move(hover); }

    // Exactly a proposed size that is finite and not negative in both
    // directions; otherwise none of its own.
    static std::optional<QSizeF> sizeThatFits(std::optional<qreal> width, std::optional<qreal> height);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WindowDragGesture m_gesture;
    bool m_enabled = true;
    std::function<void()> m_activate;
    std::function<void(bool)> m_hover;
};

} // namespace vt

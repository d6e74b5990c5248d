#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace vt {

struct RasterTarget;

// Drawn over everything in the player's content: clears the corners outside
// the rounded rectangle, so they show what lies behind the window, and
// strokes the thin outline. The window repaints under it on every frame of
// its background, so it draws from four cached corner tiles and four
// one-pixel edges. `radius` gives the corner radius now; at 0 it draws
// nothing.
class PlayerFrame final : public QWidget {
public:
    PlayerFrame(std::function<double()> radius, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static void strokeDirectly(const RasterTarget& target, const QRect& edge);
    static QColor stroke();
    static QImage edge(QSize size);
    // The top-left tiles, mirrored into the other three corners.
    void makeTiles(double radius, int side);

    std::function<double()> m_radius;
    double m_tileRadius = -1;
    QImage m_clear[4];
    QImage m_outline[4];
    QImage m_across;
    QImage m_down;
};

} // namespace vt

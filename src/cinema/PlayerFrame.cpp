/*
 * Lays a rounded border over the content by painting eight pieces: four corner tiles and four
 * straight edges. Each paint asks the callback for the radius, rebuilds the cached images that no
 * longer fit it or the widget's size, and stops if the dirty region touches no piece. The pieces
 * then go into the backing store's pixels if a RasterTarget is had, or through a QPainter, and
 * both branches must give the same picture.
 */
#include "PlayerFrame.h"

#include "raster/PackedPixel.h"
#include "raster/RasterTarget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vt {

namespace {

QPainterPath roundedPath(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

PlayerFrame::PlayerFrame(std::function<double()> radius, QWidget* parent) : QWidget(parent), m_radius(std::move(radius))
{
    // The frame covers the whole content, so clicks have to pass through to the widgets below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void PlayerFrame::paintEvent(QPaintEvent* event)
{
    const double radius = m_radius();
    if (radius <= 0) {
        return;
    }
    // Rounded up so that the whole arc fits in a tile: a radius of 12.5 gives tiles of 13 pixels.
    const int side = int(std::ceil(radius));
    // The cached radius starts at -1 and only positive radii get here, so the first paint always
    // builds the tiles.
    if (m_tileRadius != radius) {
        makeTiles(radius, side);
    }
    const int w = width();
    const int h = height();
    // The edges as images: a translucent fill of a tall thin rectangle
    // goes through the span painter row by row, images are one copy.
    const QSize across(std::max(w - 2 * side, 0), 1);
    // Without the clamp, a widget shorter than two corners would ask for a negative length. At 0
    // the edge is empty and edgeShown finds it untouched.
    const QSize down(1, std::max(h - 2 * side, 0));
    if (m_across.size() != across || m_down.size() != down) {
        m_across = edge(across);
        m_down = edge(down);
    }
    // Most repaints are of the lyrics or the bar, away from every corner
    // and edge.
    const QRegion& region = event->region();
    // The order must match the flips in makeTiles, since one index picks both the place and the
    // tile.
    const QPoint corners[4] = {{0, 0}, {w - side, 0}, {0, h - side}, {w - side, h - side}};
    // The edges fill the gaps between corners: with a width of 400 and a side of 13, the top one
    // covers x 13 to 386 and the right corner starts at 387.
    const std::pair<QPoint, const QImage*> edges[4] = {
        {{side, 0}, &m_across}, {{side, h - 1}, &m_across}, {{0, side}, &m_down}, {{w - 1, side}, &m_down}};
    const auto cornerShown = [&](int i) { return region.intersects(QRect(corners[i], QSize(side, side))); };
    const auto edgeShown = [&](int i) { return region.intersects(QRect(edges[i].first, edges[i].second->size())); };
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        any = any || cornerShown(i) || edgeShown(i);
    }
    if (!any) {
        return;
    }
    // The window repaints under the frame on every frame: where the
    // backing store takes it, the corners and edges go straight into its
    // pixels, without a painter's set-up.
    QPoint offset;
    if (const auto target = RasterTarget::onto(redirected(&offset), offset, region, size())) {
        for (int i = 0; i < 4; ++i) {
            if (cornerShown(i)) {
                target->cutAndLay(corners[i] + target->offset, m_clear[i], m_outline[i]);
            }
        }
        // A column one pixel wide is stroked pixel by pixel; a row is
        // laid from its image, several pixels at a time.
        for (int i = 0; i < 4; ++i) {
            if (!edgeShown(i)) {
                continue;
            }
            const QRect edge = QRect(edges[i].first, edges[i].second->size()).translated(target->offset);
            if (edge.width() == 1) {
                strokeDirectly(*target, edge);
            } else {
                target->lay(edge.topLeft(), *edges[i].second);
            }
        }
        return;
    }
    QPainter painter(this);
    for (int i = 0; i < 4; ++i) {
        if (cornerShown(i)) {
            // The cut comes before the outline: done after it, it would also eat into the stroke's
            // soft pixels.
            painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            painter.drawImage(corners[i], m_clear[i]);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.drawImage(corners[i], m_outline[i]);
        }
    }
    for (int i = 0; i < 4; ++i) {
        if (edgeShown(i)) {
            painter.drawImage(edges[i].first, *edges[i].second);
        }
    }
}

// Source-over by hand on premultiplied pixels. The stroke's alpha is 33, so keep is 222, and a
// full channel comes to 33 + 222 = 255. The packed sum carries nothing into the next channel as
// long as scaled() leaves at most keep.
void PlayerFrame::strokeDirectly(const RasterTarget& target, const QRect& edge)
{
    const QRgb stroke = qPremultiply(PlayerFrame::stroke().rgba());
    const quint32 keep = 255 - quint32(qAlpha(stroke));
    for (const QRect& part : target.region& edge) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            quint32* pixel = target.pixel(part.left(), y);
            for (int x = 0; x < part.width(); ++x) {
                pixel[x] = stroke + PackedPixel::scaled(pixel[x], keep);
            }
        }
    }
}

QColor PlayerFrame::stroke()
{
    QColor stroke(Qt::white);
    stroke.setAlphaF(0.13);
    return stroke;
}

QImage PlayerFrame::edge(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(stroke());
    return image;
}

void PlayerFrame::makeTiles(double radius, int side)
{
    m_tileRadius = radius;
    QImage clear(side, side, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::black);
    QImage outline(side, side, QImage::Format_ARGB32_Premultiplied);
    outline.fill(Qt::transparent);
    // Larger than two radii, so that only the top-left arc falls in the tile and the other corners
    // stay outside it.
    const QRectF round(0, 0, 2 * radius + 2, 2 * radius + 2);
    {
        QPainter painter(&clear);
        painter.setRenderHint(QPainter::Antialiasing);
        // Erases the inside of the rounded shape, leaving alpha only outside the arc, with partly
        // covered pixels along it. The cut uses that alpha alone, so the black has no effect.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(roundedPath(round, radius), Qt::black);
    }
    {
        QPainter painter(&outline);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(stroke(), 1));
        // A one-pixel pen is centred on its path. Half a pixel of inset puts the line on the
        // outermost pixel row, in step with the straight edges, and the radius shrinks by as much
        // to keep both arcs concentric.
        painter.drawPath(roundedPath(round.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
    }
    const bool flips[4][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (int i = 0; i < 4; ++i) {
        m_clear[i] = clear.mirrored(flips[i][0], flips[i][1]);
        m_outline[i] = outline.mirrored(flips[i][0], flips[i][1]);
    }
}

} // namespace vt

#pragma once

#include <QColor>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QPointF>
#include <QSize>

namespace vt {

// A drop shadow that looks exactly like QGraphicsDropShadowEffect but makes
// its picture (the widget with the shadow under it) once and copies it from
// then on: the window repaints under the card on every frame of its moving
// background, and the blur is far too dear to run each time. The widget
// calls invalidate() when what it paints changes; a new size or pixel ratio
// makes the picture anew by itself.
class CardShadowEffect final : public QGraphicsEffect {
    Q_OBJECT
public:
    CardShadowEffect(QColor color, double blurRadius, QPointF offset, QObject* parent = nullptr);

    QRectF boundingRectFor(const QRectF& rect) const override;
    void invalidate();
    // How often the picture has been made (tests).
    int renderCount() const { return m_renders; }

protected:
    void draw(QPainter* painter) override;

private:
    void render(qreal pixelRatio);

    // The shadow's look, and the effect that draws it for the picture.
    QGraphicsDropShadowEffect m_shadow;
    QImage m_picture;
    QPointF m_pictureOrigin;
    QSize m_renderedFor;
    qreal m_renderedRatio = 0;
    int m_renders = 0;
};

} // namespace vt

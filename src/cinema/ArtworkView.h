#pragma once

#include "CompositedView.h"

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;

namespace vt {

// The last scaled copy of an artwork, so a repaint at the same size draws a
// ready image instead of scaling the cover again.
class ScaledArtwork {
public:
    const QImage& scaled(const QImage& image, const QRectF& source, QSize pixels);

private:
    qint64 m_key = 0;
    QRectF m_source;
    QSize m_pixels;
    QImage m_image;
};

// The brand placeholder for a song without artwork: electric blue with an
// ice-blue music note of 0.38 of the shorter side.
class BrandArtworkView : public Composited<QWidget> {
    Q_OBJECT
public:
    explicit BrandArtworkView(QWidget* parent = nullptr);

    static void paint(QPainter& painter, const QRectF& frame);
    static double glyphSize(QSizeF frame);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The artwork as a square card with curved corners (radius 13) and a soft
// shadow below, fitted and centred in its frame; a non-square image is cut
// around its centre.
class ArtworkView : public Composited<QWidget> {
    Q_OBJECT
public:
    explicit ArtworkView(QWidget* parent = nullptr);

    void setImage(const std::optional<QImage>& image);

    static constexpr double cornerRadius = 13;
    // The card: the largest square in the frame, centred.
    static QRectF cardRect(const QRectF& frame);
    // Draws the card without its shadow.
    static void paint(QPainter& painter, const QRectF& frame, const std::optional<QImage>& image,
                      ScaledArtwork* cache = nullptr);
    // Gives a widget the card's shadow (black at 0.28, 8 below, soft), drawn
    // outside the widget's own rectangle.
    static void addShadow(QWidget* widget);
    // The shadow keeps a picture of the widget: called when what it paints
    // changes.
    static void refreshShadow(QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> m_image;
    ScaledArtwork m_scaled;
};

// The artwork filling its whole frame, cut to it; no corners, no shadow.
class FullBleedArtwork : public Composited<QWidget> {
    Q_OBJECT
public:
    explicit FullBleedArtwork(QWidget* parent = nullptr);

    void setImage(const std::optional<QImage>& image);

    static void paint(QPainter& painter, const QRectF& frame, const std::optional<QImage>& image,
                      ScaledArtwork* cache = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> m_image;
    ScaledArtwork m_scaled;
};

// The part of an image that fills a frame of the given shape: the largest
// centred region with the frame's aspect ratio.
QRectF fillSourceRect(QSizeF image, QSizeF frame);

} // namespace vt

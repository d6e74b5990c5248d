#pragma once

#include "CompositedView.h"

#include <QImage>
#include <QSize>
#include <QWidget>

#include <optional>

namespace vt {

// The cover blurred over a black veil, shown in the lower part of the window
// behind the strip's transport. Rendered small once per cover and size.
class CinemaBlurredBand final : public Composited<QWidget> {
public:
    explicit CinemaBlurredBand(QWidget* parent);

    void setArtwork(const std::optional<QImage>& artwork);
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render();

    QImage m_artwork;
    qint64 m_artworkKey = 0;
    QImage m_rendered;
    QSize m_renderedFor;
    double m_opacity = 0;
};

} // namespace vt

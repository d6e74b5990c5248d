#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QWidget;

namespace vt {

// Places the lyrics layout's four parts, in the order artwork, track text,
// controls, lyrics, at the frames of CinemaReflowGeometry. Animating
// `expansion` glides every part between its two frames.
class CinemaReflowLayout {
public:
    double expansion = 0;
    bool controlsVisible = true;

    // The layout takes all it is offered; an unspecified side counts as 10.
    static QSizeF sizeThatFits(std::optional<double> width, std::optional<double> height);

    // Measures the track text and the controls for their heights, then sets
    // every part's geometry inside `bounds`. Any count other than four places
    // nothing and answers false.
    bool place(QRectF bounds, const QList<QWidget*>& parts) const;
};

} // namespace vt

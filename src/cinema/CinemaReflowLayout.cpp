/*
 * Measures the parts and gives them the frames from CinemaReflowGeometry. The heights come first,
 * since the frames depend on them, and the text's height in turn depends on the blended width.
 */
#include "CinemaReflowLayout.h"

#include "CinemaReflowGeometry.h"

#include <QWidget>

#include <cmath>

namespace vt {

namespace {

// The height a part asks for at a given width.
double measuredHeight(const QWidget* part, double width)
{
    if (part->hasHeightForWidth()) {
        // heightForWidth() takes whole pixels, so 295.6 is asked as 296.
        return part->heightForWidth(int(std::ceil(width)));
    }
    return part->sizeHint().height();
}

} // namespace

QSizeF CinemaReflowLayout::sizeThatFits(std::optional<double> width, std::optional<double> height)
{
    // A dimension without a proposal falls back to 10.
    return {width.value_or(10), height.value_or(10)};
}

bool CinemaReflowLayout::place(QRectF bounds, const QList<QWidget*>& parts) const
{
    // With any other number of parts nothing is moved and the caller gets false.
    if (parts.size() != 4) {
        return false;
    }
    const QSizeF size = bounds.size();
    const double textWidth = CinemaReflowGeometry::trackTextProposalWidth(size, expansion, controlsVisible);
    const double metaHeight = measuredHeight(parts[CinemaReflowGeometry::trackText], textWidth);
    const double controlsHeight = measuredHeight(parts[CinemaReflowGeometry::controls],
                                                 CinemaReflowGeometry::expandedSide(size, controlsVisible));
    const auto frames = CinemaReflowGeometry::frames(size, expansion, controlsVisible, metaHeight, controlsHeight);
    for (int i = 0; i < 4; ++i) {
        // The frames are computed from a zero origin, so they are shifted to where the bounds
        // begin.
        const QRectF frame = frames[std::size_t(i)].translated(bounds.topLeft());
        parts[i]->setGeometry(
            QRect(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()), qRound(frame.height())));
    }
    return true;
}

} // namespace vt

#include "CompositedLyricLine.h"

#include "CompositedLyricView.h"

namespace vt {

void CompositedLyricLine::apply(CompositedLyricView& view, qreal scale, bool reduceMotion, double now) const
{
    view.configure(line, groups, fontSize, scale, active, reduceMotion, style, rightAligned, isBackground, resizing);
    view.synchronize(position, playing, now);
}

} // namespace vt

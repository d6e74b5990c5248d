#pragma once

class QWidget;

namespace vt {

// Shows `widget` at `opacity`: hidden at 0, plain at 1, through an opacity
// effect in between (kept on the widget while it fades).
void applyOpacity(QWidget* widget, double opacity);

} // namespace vt

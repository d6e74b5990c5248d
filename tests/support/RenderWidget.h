#pragma once

#include <QImage>

class QWidget;

namespace vt::test {

// The widget and its children drawn onto a clear image of its size, without
// any window background, so alpha probes see only what the widget paints.
QImage renderWidget(QWidget& widget);

} // namespace vt::test

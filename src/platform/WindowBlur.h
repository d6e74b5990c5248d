#pragma once

class QWidget;

namespace vt {

// Asks the compositor to blur what lies behind a translucent window, where
// it honours _KDE_NET_WM_BLUR_BEHIND_REGION (an empty region is the whole
// window); other compositors and platforms ignore the request.
namespace WindowBlur {

void setBlurBehind(QWidget* window, bool on);

} // namespace WindowBlur

} // namespace vt

#pragma once

class QWidget;

namespace vt {

// Wheel turns over a slider or picker belong to the page that scrolls
// under the pointer, unless the control has the keyboard focus: scrolling
// through a page never changes a setting on the way. A wheel never gives a
// control the focus either.
namespace SettingsWheel {

void leaveToPageUnlessFocused(QWidget* control);

} // namespace SettingsWheel

} // namespace vt

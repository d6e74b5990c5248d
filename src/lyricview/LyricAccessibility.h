#pragma once

namespace vt::LyricAccessibility {

// Lets assistive technology read a drawn lyric line or dots row as one
// static text labelled with its accessible name. Safe to call repeatedly.
void install();

} // namespace vt::LyricAccessibility

#pragma once

namespace vt::CinemaAccessible {

// Registers the accessible interfaces of the player's painted controls: the
// transport buttons (label, value, help text, press) and the playback bar
// (an adjustable slider). Safe to call any number of times.
void install();

} // namespace vt::CinemaAccessible

#pragma once

namespace vt::X11Keyboard {

// Asks the X server to send a held key's repeats as presses alone, without
// the release before each (the keyboard's detectable auto-repeat), so that a
// key's release is the physical one. Answers whether the server agreed;
// false off X11 or without the keyboard extension.
bool setDetectableAutoRepeat();

} // namespace vt::X11Keyboard

#pragma once

namespace vt {

// The one command vocabulary of the whole program: the player model, the
// transport controls, the menu and the keyboard shortcuts all speak it. A
// seek's target (seconds) travels beside the command as an optional double.
struct SystemMediaTransport {
    enum class Command { togglePlayback, next, previous, advanceShuffle, advanceRepeat, seek };
};

} // namespace vt

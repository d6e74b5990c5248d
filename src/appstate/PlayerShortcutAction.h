#pragma once

#include "core/EnumText.h"

#include <QString>

namespace vt {

class PlayerModel;

// The player actions a keyboard shortcut can run. The order is the menu
// order, the order of the duplicate check and the order the key monitor
// looks for a match in.
enum class PlayerShortcutAction {
    lyrics,
    controls,
    layout,
    pin,
    larger,
    smaller,
    resetSize,
    playPause,
    next,
    previous
};

template <>
struct EnumText<PlayerShortcutAction> {
    static constexpr std::array<std::pair<PlayerShortcutAction, const char*>, 10> cases{{
        {PlayerShortcutAction::lyrics, "lyrics"},
        {PlayerShortcutAction::controls, "controls"},
        {PlayerShortcutAction::layout, "layout"},
        {PlayerShortcutAction::pin, "pin"},
        {PlayerShortcutAction::larger, "larger"},
        {PlayerShortcutAction::smaller, "smaller"},
        {PlayerShortcutAction::resetSize, "resetSize"},
        {PlayerShortcutAction::playPause, "playPause"},
        {PlayerShortcutAction::next, "next"},
        {PlayerShortcutAction::previous, "previous"},
    }};
};

namespace PlayerShortcutActions {

// The name shown in menus and on the shortcut settings page.
QString title(PlayerShortcutAction action);

// Runs the action on the model.
void perform(PlayerShortcutAction action, PlayerModel& player);

} // namespace PlayerShortcutActions

} // namespace vt

/*
 * Gives each shortcut action its menu title and its effect on the player model. Both functions are
 * a plain switch over the enum and keep no state, so a new action needs a case in each, besides
 * its entry in the EnumText table.
 */
#include "PlayerShortcutAction.h"

#include "model/PlayerModel.h"

namespace vt::PlayerShortcutActions {

QString title(PlayerShortcutAction action)
{
    // There is no default case, so the compiler can warn when an action is missing here.
    switch (action) {
    case PlayerShortcutAction::lyrics:
        return QStringLiteral("Show or hide lyrics");
    case PlayerShortcutAction::controls:
        return QStringLiteral("Show or hide media controls");
    case PlayerShortcutAction::layout:
        return QStringLiteral("Switch player layout");
    case PlayerShortcutAction::pin:
        return QStringLiteral("Pin or unpin player");
    case PlayerShortcutAction::larger:
        return QStringLiteral("Larger lyrics");
    case PlayerShortcutAction::smaller:
        return QStringLiteral("Smaller lyrics");
    case PlayerShortcutAction::resetSize:
        return QStringLiteral("Reset lyric size");
    case PlayerShortcutAction::playPause:
        return QStringLiteral("Play or pause");
    case PlayerShortcutAction::next:
        return QStringLiteral("Next track");
    case PlayerShortcutAction::previous:
        return QStringLiteral("Previous track");
    }
    // Reached only by a value outside the enum, which gets an empty title.
    return {};
}

void perform(PlayerShortcutAction action, PlayerModel& player)
{
    using Command = PlayerModel::Command;
    switch (action) {
    case PlayerShortcutAction::lyrics:
        // The toggles read the model's current value at the moment of the key press, so they stay
        // right when something else changed it in between.
        player.setShowLyrics(!player.showLyrics());
        return;
    case PlayerShortcutAction::controls:
        player.setMediaControlsVisible(!player.mediaControlsVisible());
        return;
    case PlayerShortcutAction::layout:
        player.cycleWidgetMode();
        return;
    // Setting the pin applies it to the window.
    case PlayerShortcutAction::pin:
        player.setPinned(!player.pinned());
        return;
    case PlayerShortcutAction::larger:
        // Larger, smaller and reset share one call and differ only in its argument: 0.1, -0.1 and
        // 0.
        player.adjustCinemaFontSize(0.1);
        return;
    case PlayerShortcutAction::smaller:
        player.adjustCinemaFontSize(-0.1);
        return;
    case PlayerShortcutAction::resetSize:
        player.adjustCinemaFontSize(0);
        return;
    case PlayerShortcutAction::playPause:
        // Playback goes through the model's own commands; the actions above change how the player
        // looks.
        player.perform(Command::togglePlayback);
        return;
    case PlayerShortcutAction::next:
        player.perform(Command::next);
        return;
    case PlayerShortcutAction::previous:
        player.perform(Command::previous);
        return;
    }
}

} // namespace vt::PlayerShortcutActions

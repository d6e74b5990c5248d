#pragma once

#include <QString>

#include <functional>

class QMenu;

namespace vt {

class CinemaHost;
class PlayerWindow;

// The player window's actions menu: opening the playing application, the
// layout, background and tint, the pin, the media controls and lyrics with
// their size, the window's full screen, minimise and hide, the settings and
// quitting. It holds no state: every build reads the host afresh, so the
// titles, the optional items and the disabled ones follow the model as it is
// when the menu opens.
namespace CinemaActions {

struct Hooks {
    // The user asked for the lyrics of a song that has none.
    std::function<void()> unavailableLyrics;
    // Opens the settings; without it the "settings" window is opened.
    std::function<void()> settingsAction;
    // Opens one of the application's windows by identifier.
    std::function<void(const QString& identifier)> openWindow;
    // Brings the application to the front.
    std::function<void()> activate;
    // Quits the application.
    std::function<void()> terminate;
};

// Fills `menu` (cleared first) with the items for the host's current state.
void populate(QMenu& menu, CinemaHost& host, const Hooks& hooks);

// The key that enters and leaves full screen while the player has the
// keyboard on a Linux desktop; the menu's item shows it there.
inline constexpr Qt::Key fullScreenKey = Qt::Key_F11;

// Enters full screen, or leaves it, as the menu's item does: an ordinary
// window goes full screen, and the window brings back its pin, size and
// place when it leaves.
void toggleFullScreen(PlayerWindow& window);

// The lyric size after a step of the size submenu: ±0.1 within 0.6 to 1.8.
double steppedFontScale(double scale, double step);

} // namespace CinemaActions

} // namespace vt

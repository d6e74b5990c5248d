#pragma once

namespace vt::ApplicationIdentity {

// The id of the desktop entry and of the icon in the theme; the X11 class
// of every window is the application's name, "Versetide".
inline constexpr char desktopFileName[] = "app.versetide.Versetide";

// Names the application for the desktop before its first window: names,
// version, desktop entry and the windows' icon.
void apply();

} // namespace vt::ApplicationIdentity

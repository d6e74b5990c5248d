// The settings window's colour table and fonts: its named greys for light and dark, and the accent.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace vt {

// The settings window's palette: opaque greys whose white level depends on
// whether the window draws light or dark, and the brand accent.
namespace SettingsAppearance {

// One named grey of the palette.
struct Neutral {
    QString name; // "Versetide.Settings." followed by the suffix
    double light; // white level in the light appearance
    double dark; // white level in the dark appearance

    QColor resolve(bool darkAppearance) const;
};

const Neutral& sidebar();
const Neutral& canvas();
const Neutral& card();
const Neutral& text();
const Neutral& secondary();
const Neutral& selection();
const Neutral& action();
const Neutral& pressed();
const Neutral& outline();
const Neutral& divider();

// The window's tint, switches and sliders: the brand's electric blue in both
// appearances.
QColor accent();

// The colour with `opacity` applied to its alpha.
QColor withOpacity(QColor color, double opacity);

// The system font at a pixel size (the window's points) and weight.
QFont font(double pixelSize, QFont::Weight weight = QFont::Normal);

// The sidebar's width for a window (or reader) width: 20 % of it, within
// 200...230 points.
double sidebarWidth(double windowWidth);

// Opacities of the palette per surface, glass look first.
namespace Opacity {
inline constexpr double sidebarGlass = 0.45;
inline constexpr double canvasGlass = 0.12;
inline constexpr double cardGlass = 0.82;
inline constexpr double outlineGlass = 0.25;
inline constexpr double outlineSolid = 0.12;
// The desktop material that the glass look lays under its tints: the canvas
// grey, translucent, so the desktop shows through.
inline constexpr double material = 0.72;
} // namespace Opacity

} // namespace SettingsAppearance

} // namespace vt

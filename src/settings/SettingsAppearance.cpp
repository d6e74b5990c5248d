/*
 * Supplies the colours, fonts and sidebar width that the settings window draws with. Each grey is
 * built on first use and then handed out by reference as the same object; resolve() turns it into
 * a colour for the light or dark appearance.
 */
#include "SettingsAppearance.h"

#include "core/AppBrand.h"

#include <algorithm>

namespace vt::SettingsAppearance {

namespace {

// The suffix card gives the name Versetide.Settings.card.
Neutral neutral(const char* suffix, double light, double dark)
{
    return Neutral{QStringLiteral("Versetide.Settings.") + QString::fromLatin1(suffix), light, dark};
}

} // namespace

QColor Neutral::resolve(bool darkAppearance) const
{
    return QColor::fromRgbF(float(darkAppearance ? dark : light), float(darkAppearance ? dark : light),
                            float(darkAppearance ? dark : light), 1.0f);
}

const Neutral& sidebar()
{
    static const Neutral value = neutral("sidebar", 0.93, 0.13);
    return value;
}

const Neutral& canvas()
{
    static const Neutral value = neutral("canvas", 1.0, 0.1);
    return value;
}

const Neutral& card()
{
    static const Neutral value = neutral("card", 0.965, 0.15);
    return value;
}

const Neutral& text()
{
    static const Neutral value = neutral("text", 0.12, 0.94);
    return value;
}

const Neutral& secondary()
{
    static const Neutral value = neutral("secondary", 0.4, 0.72);
    return value;
}

const Neutral& selection()
{
    static const Neutral value = neutral("selection", 0.83, 0.28);
    return value;
}

const Neutral& action()
{
    static const Neutral value = neutral("action", 0.85, 0.29);
    return value;
}

const Neutral& pressed()
{
    static const Neutral value = neutral("pressed", 0.78, 0.25);
    return value;
}

const Neutral& outline()
{
    static const Neutral value = neutral("outline", 0.8, 0.34);
    return value;
}

const Neutral& divider()
{
    static const Neutral value = neutral("divider", 0.83, 0.29);
    return value;
}

QColor accent()
{
    return AppBrand::electricBlue();
}

// Scales the alpha the colour already has: 0.5 at opacity 0.5 becomes 0.25. An opacity outside 0
// to 1 is clamped first.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return color;
}

QFont font(double pixelSize, QFont::Weight weight)
{
    QFont f;
    // Qt takes whole pixel sizes, so 12.5 becomes 13.
    f.setPixelSize(qRound(pixelSize));
    f.setWeight(weight);
    return f;
}

double sidebarWidth(double windowWidth)
{
    // A window 900 wide gives 180, raised to 200; 1100 gives 220; 1300 gives 260, cut to 230.
    return std::min(std::max(0.2 * windowWidth, 200.0), 230.0);
}

} // namespace vt::SettingsAppearance

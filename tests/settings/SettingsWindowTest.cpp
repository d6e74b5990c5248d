/*
 * Checks the settings window's sizes, its palette, the width of its sidebar and the choice between
 * a solid and a glass backdrop. That choice rests on three inputs: the shared LiquidGlassSetting,
 * and Reduce Transparency and the compositor's blur, both supplied by the fixture's accessibility
 * object. A window follows changes to them at once, so the tests change an input and then read
 * glass(), the palette or rendered pixels without waiting.
 */
#include "settings/SettingsWindow.h"
#include "settings/LiquidGlassSetting.h"
#include "settings/SettingsAppearance.h"

#include "support/FixedAccessibility.h"
#include "support/RenderWidget.h"
#include "support/TempDefaults.h"

#include <QImage>

#include <gtest/gtest.h>

namespace vt {
namespace {

using namespace SettingsAppearance;

using test::renderWidget;

// Turns a grey level from 0 to 1 into the 8-bit channel value a rendered pixel has: 0.93 * 255 is
// 237.15, which gives 237.
int grey(double level)
{
    return qRound(level * 255);
}

// Windows are created inside the tests and refer to these members, so they are gone before the
// setting and the accessibility object are destroyed.
class SettingsWindowTest : public testing::Test {
protected:
    test::TempDefaults temp;
    LiquidGlassSetting liquidGlass{temp.defaults()};
    test::FixedAccessibility accessibility;
};

TEST_F(SettingsWindowTest, TitleSizeLimitsAndDefaultSize)
{
    SettingsWindow window(liquidGlass, &accessibility);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Versetide Settings"));
    EXPECT_EQ(window.minimumSize(), QSize(720, 480));
    // QWIDGETSIZE_MAX is Qt's own default maximum, so the window has a lower limit but no upper
    // one.
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(window.size(), QSize(900, 720));
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
}

TEST_F(SettingsWindowTest, PaletteGreysInBothAppearances)
{
    const struct {
        const Neutral& neutral;
        const char* suffix;
        double light;
        double dark;
    } table[] = {
        {sidebar(), "sidebar", 0.93, 0.13},    {canvas(), "canvas", 1.0, 0.1},
        {card(), "card", 0.965, 0.15},         {text(), "text", 0.12, 0.94},
        {secondary(), "secondary", 0.4, 0.72}, {selection(), "selection", 0.83, 0.28},
        {action(), "action", 0.85, 0.29},      {pressed(), "pressed", 0.78, 0.25},
        {outline(), "outline", 0.8, 0.34},     {divider(), "divider", 0.83, 0.29},
    };
    for (const auto& row : table) {
        EXPECT_EQ(row.neutral.name, QStringLiteral("Versetide.Settings.") + QString::fromLatin1(row.suffix));
        for (const bool dark : {false, true}) {
            const QColor color = row.neutral.resolve(dark);
            const double level = dark ? row.dark : row.light;
            // The tolerance is finer than an 8-bit channel: 0.93 rounded to 237/255 is about
            // 0.9294, which is off by 0.0006 and would fail. The level therefore has to reach
            // QColor as a fraction.
            EXPECT_NEAR(color.redF(), level, 1e-4) << row.suffix;
            EXPECT_EQ(color.red(), color.green());
            EXPECT_EQ(color.green(), color.blue());
            EXPECT_EQ(color.alpha(), 255);
        }
    }
    EXPECT_EQ(accent(), QColor(0, 111, 255));
}

TEST_F(SettingsWindowTest, SidebarWidthFollowsTheWindow)
{
    // The sidebar takes a fifth of the window's width, held between 200 and 230. A width of 720
    // would give 144 and is raised to 200, 1100 gives 220, and 1600 would give 320 and is cut to
    // 230.
    const std::pair<double, double> table[] = {{720, 200}, {1000, 200}, {1100, 220}, {1150, 230}, {1600, 230}};
    for (const auto& [width, expected] : table) {
        EXPECT_DOUBLE_EQ(sidebarWidth(width), expected) << width;
    }
    SettingsWindow window(liquidGlass, &accessibility);
    window.resize(1100, 600);
    // Showing the window applies the layout, which is what gives the sidebar its real width.
    window.show();
    EXPECT_EQ(window.sidebar()->width(), 220);
}

TEST_F(SettingsWindowTest, BackdropSolidAndGlassInLightAndDark)
{
    SettingsWindow window(liquidGlass, &accessibility);
    window.resize(1000, 600);
    // At a width of 1000 the sidebar covers x from 0 to 199. The three points lie well inside it,
    // well inside the detail and just past the sidebar's edge; another window width or sidebar
    // rule would move that edge.
    const QPoint inSidebar(100, 300);
    const QPoint inDetail(600, 300);
    const QPoint pastBand(205, 300);

    // The first four fields are the inputs and the last is the expected answer: glass needs the
    // setting on, Reduce Transparency off and a compositor that blurs, all at once.
    struct Case {
        bool dark;
        bool liquid;
        bool reduceTransparency;
        // The compositor blurs what lies behind.
        bool blurs;
        bool glass;
    };
    const Case cases[] = {
        {false, false, false, true, false},
        {true, false, false, true, false},
        // A compositor that blurs.
        {false, true, false, true, true},
        {true, true, false, true, true},
        // Reduce Transparency, or no compositor at all.
        {false, true, true, true, false},
        {true, true, true, false, false},
        // A compositor that does not blur: the player's lyrics would be read
        // through the settings.
        {false, true, false, false, false},
        {true, true, false, false, false},
    };
    // One window lives through all the cases, so this also shows that it switches back and forth
    // while it exists. Nothing is reset between passes, which is why each pass sets all four
    // inputs.
    for (const Case& c : cases) {
        accessibility.setDarkAppearance(c.dark);
        accessibility.setReduceTransparency(c.reduceTransparency);
        accessibility.setBlursBehind(c.blurs);
        liquidGlass.setValue(c.liquid);
        EXPECT_EQ(window.glass(), c.glass) << c.dark << c.liquid << c.reduceTransparency << c.blurs;
        const QImage image = renderWidget(window);
        const QColor side = image.pixelColor(inSidebar);
        const QColor detail = image.pixelColor(inDetail);
        const double sidebarLevel = c.dark ? 0.13 : 0.93;
        const double canvasLevel = c.dark ? 0.1 : 1.0;
        if (!c.glass) {
            EXPECT_EQ(side, QColor(grey(sidebarLevel), grey(sidebarLevel), grey(sidebarLevel)));
            EXPECT_EQ(detail, QColor(grey(canvasLevel), grey(canvasLevel), grey(canvasLevel)));
            // The band is exactly the sidebar's 200 points.
            EXPECT_EQ(image.pixelColor(pastBand), detail);
        } else {
            // The desktop shows through; the sidebar is tinted more than the detail.
            EXPECT_LT(detail.alpha(), 255);
            EXPECT_GT(detail.alpha(), 0);
            EXPECT_GT(side.alpha(), detail.alpha());
            // Two layers painted over each other cover a + b * (1 - a): opacities of 0.5 and 0.4,
            // for example, would give 0.7. The margin of 0.01 leaves room for alpha being rounded
            // to 8 bits.
            EXPECT_NEAR(detail.alphaF(), Opacity::material + Opacity::canvasGlass * (1 - Opacity::material), 0.01);
            // pixelColor gives the colour without its alpha multiplied in, so even a thin tint
            // reads as light or dark by its own level.
            EXPECT_EQ(detail.red() > 128, !c.dark);
        }
    }
}

TEST_F(SettingsWindowTest, GlassFollowsTheSharedSettingReduceTransparencyAndTheBlurAtOnce)
{
    accessibility.setReduceTransparency(false);
    SettingsWindow first(liquidGlass, &accessibility);
    // Two windows share one setting and one accessibility object, so a change has to reach both of
    // them.
    SettingsWindow second(liquidGlass, &accessibility);
    // Never written: glass.
    EXPECT_FALSE(temp->contains(LiquidGlassSetting::key));
    EXPECT_TRUE(first.glass());

    liquidGlass.setValue(false);
    EXPECT_FALSE(first.glass());
    EXPECT_FALSE(second.glass());
    // Reads the store through a fresh opening, which shows that the value was written out and not
    // just kept in the setting object.
    EXPECT_EQ(temp.reopen()->optionalBoolean(LiquidGlassSetting::key), false);

    liquidGlass.setValue(true);
    accessibility.setReduceTransparency(true);
    EXPECT_FALSE(first.glass());
    // Reduce Transparency overrides the user's choice without changing it, so the glass returns
    // once it is turned off again.
    EXPECT_TRUE(liquidGlass.value());
    accessibility.setReduceTransparency(false);
    EXPECT_TRUE(second.glass());

    // The compositor's blur going and coming back, with the windows open.
    accessibility.setBlursBehind(false);
    EXPECT_FALSE(first.glass());
    EXPECT_FALSE(second.glass());
    // Neither window was resized, so this is the default 900 by 720 with a sidebar of 200, and the
    // point lies in the detail. A solid backdrop is fully opaque there.
    EXPECT_EQ(renderWidget(first).pixelColor(600, 300).alpha(), 255);
    accessibility.setBlursBehind(true);
    EXPECT_TRUE(first.glass());
    EXPECT_LT(renderWidget(first).pixelColor(600, 300).alpha(), 255);
}

TEST_F(SettingsWindowTest, ThePaletteOfQtsOwnWidgetsFollowsTheAppearance)
{
    SettingsWindow window(liquidGlass, &accessibility);
    accessibility.setDarkAppearance(false);
    // Qt's stock widgets take their colours from the window's palette, so the palette has to be
    // refilled whenever the appearance changes.
    EXPECT_EQ(window.palette().color(QPalette::WindowText), text().resolve(false));
    EXPECT_EQ(window.palette().color(QPalette::PlaceholderText), secondary().resolve(false));
    accessibility.setDarkAppearance(true);
    EXPECT_EQ(window.palette().color(QPalette::WindowText), text().resolve(true));
    EXPECT_EQ(window.palette().color(QPalette::Highlight), accent());
    EXPECT_TRUE(window.look().dark());
}

} // namespace
} // namespace vt

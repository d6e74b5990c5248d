/*
 * Checks which Qt platform the program picks from its environment and arguments, how it explains
 * the pick, and how the pick enters and leaves the process environment. The choice itself is made
 * from values handed in, so most checks do not depend on the session the tests run in. Only apply
 * and release are checked against the real QT_QPA_PLATFORM, with apply coming before release.
 */
#include "platform/QtPlatformChoice.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

using namespace vt;

namespace {

using Reason = QtPlatformChoice::Reason;

struct Case {
    const char* name;
    // An initializer_list only refers to its elements, so a Case must not outlive the table it is
    // written in.
    std::initializer_list<std::pair<const char*, const char*>> environment;
    QStringList arguments;
    // Empty where the choice sets nothing, either because Qt's default will do or because the user
    // has already named a platform.
    QString platform;
    Reason reason;
};

// Starts from an empty environment, so nothing from the machine's own session leaks in. A variable
// given as "" is set but empty, which is not the same as leaving it out, and the table needs both.
QProcessEnvironment environmentOf(std::initializer_list<std::pair<const char*, const char*>> variables)
{
    QProcessEnvironment environment;
    for (const auto& [name, value] : variables) {
        environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    }
    return environment;
}

} // namespace

TEST(QtPlatformChoiceTest, FollowsTheSessionUnlessTheUserChose)
{
    const QString program = QStringLiteral("versetide");
    const QStringList plain{program};
    const QString xcb = QStringLiteral("xcb");
    const QString wayland = QStringLiteral("wayland");
    // An argument wins over QT_QPA_PLATFORM, which wins over the session. In a Wayland session a
    // DISPLAY that is not empty leads to xcb, and a missing or empty one to wayland. For example,
    // XDG_SESSION_TYPE "Wayland" with DISPLAY ":0" gives xcb although WAYLAND_DISPLAY is missing:
    // the session type is enough and its case does not matter.
    const Case cases[] = {
        {"Wayland session with an X display",
         {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
         plain,
         xcb,
         Reason::xwayland},
        {"compositor started by hand, no session type",
         {{"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":1"}},
         plain,
         xcb,
         Reason::xwayland},
        {"session type in capitals",
         {{"XDG_SESSION_TYPE", "Wayland"}, {"DISPLAY", ":0"}},
         plain,
         xcb,
         Reason::xwayland},
        {"Wayland session without XWayland",
         {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}},
         plain,
         wayland,
         Reason::waylandOnly},
        {"empty DISPLAY is no display",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}},
         plain,
         wayland,
         Reason::waylandOnly},
        {"X11 session", {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, plain, {}, Reason::qtDefault},
        {"X display alone", {{"DISPLAY", ":0"}}, plain, {}, Reason::qtDefault},
        {"nothing to go on", {}, plain, {}, Reason::qtDefault},
        {"empty WAYLAND_DISPLAY on an X11 session",
         {{"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":0"}},
         plain,
         {},
         Reason::qtDefault},
        {"QT_QPA_PLATFORM stands",
         {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}},
         plain,
         {},
         Reason::environment},
        {"empty QT_QPA_PLATFORM is no choice",
         {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", ""}},
         plain,
         xcb,
         Reason::xwayland},
        {"-platform stands",
         {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}},
         {program, QStringLiteral("-platform"), QStringLiteral("wayland")},
         {},
         Reason::argument},
        {"--platform stands over QT_QPA_PLATFORM",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "xcb"}},
         {program, QStringLiteral("--settings-page=general"), QStringLiteral("--platform"), wayland},
         {},
         Reason::argument},
        {"-platform without a name is no choice",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
         {program, QStringLiteral("-platform")},
         xcb,
         Reason::xwayland},
        {"the program's own name is no argument",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
         {QStringLiteral("-platform"), QStringLiteral("offscreen")},
         xcb,
         Reason::xwayland},
    };
    for (const Case& c : cases) {
        const QtPlatformChoice choice = QtPlatformChoice::choose(environmentOf(c.environment), c.arguments);
        EXPECT_EQ(choice.platform(), c.platform) << c.name;
        EXPECT_EQ(choice.reason(), c.reason) << c.name;
        // Even a choice that sets no platform has to explain itself.
        EXPECT_FALSE(choice.description().isEmpty()) << c.name;
    }
}

TEST(QtPlatformChoiceTest, TheLogNamesThePlatformAndWhy)
{
    const QStringList plain{QStringLiteral("versetide")};
    const QString xwayland =
        QtPlatformChoice::choose(environmentOf({{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}), plain)
            .description();
    EXPECT_TRUE(xwayland.contains(QLatin1String("\"xcb\""))) << xwayland.toStdString();
    EXPECT_TRUE(xwayland.contains(QLatin1String("XWayland"))) << xwayland.toStdString();

    const QString named =
        QtPlatformChoice::choose(environmentOf({{"QT_QPA_PLATFORM", "offscreen"}}), plain).description();
    // platform() is empty for a platform named by the user, as the table above shows, so the
    // description must take the name from the variable itself.
    EXPECT_TRUE(named.contains(QLatin1String("\"offscreen\""))) << named.toStdString();
    EXPECT_TRUE(named.contains(QLatin1String("QT_QPA_PLATFORM"))) << named.toStdString();

    const QString argument =
        QtPlatformChoice::choose({}, {QStringLiteral("versetide"), QStringLiteral("-platform"), QStringLiteral("xcb")})
            .description();
    EXPECT_TRUE(argument.contains(QLatin1String("\"xcb\""))) << argument.toStdString();
    EXPECT_TRUE(argument.contains(QLatin1String("-platform"))) << argument.toStdString();
}

// The chosen platform is for this program alone: the players it starts later
// must not inherit it, and a platform the user named stays theirs.
TEST(QtPlatformChoiceTest, TheChosenPlatformLeavesTheEnvironmentOnceLoaded)
{
    const QStringList plain{QStringLiteral("versetide")};
    // The test runner may have set the variable itself, and then the check after release would not
    // show what release did.
    qunsetenv("QT_QPA_PLATFORM");
    const QtPlatformChoice chosen =
        QtPlatformChoice::choose(environmentOf({{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}), plain);
    // choose read the environment built for it, but apply writes to that of this process.
    chosen.apply();
    EXPECT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    chosen.release();
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));

    // The real variable is given the same value as the built environment, because choose looks at
    // one and release acts on the other.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QtPlatformChoice named =
        QtPlatformChoice::choose(environmentOf({{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ":0"}}), plain);
    named.apply();
    named.release();
    // Release takes back only what apply has set. If it always cleared the variable, the user's
    // own choice would be lost here.
    EXPECT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
}

/*
 * Runs LoginItemSettings against a scripted login item and checks which register and unregister
 * calls reach it, which status and error remain, and which change signals go out. The tests keep
 * their own pointer to the item, so they can change its status or failures behind the settings'
 * back. They then await the task from setEnabled, or hold an unregister halfway, look at the state
 * and release it.
 */
#include "appstate/LoginItemSettings.h"

#include "support/EventLoop.h"
#include "support/ScriptedLoginItem.h"

#include <gtest/gtest.h>

using namespace vt;
using vt::test::ScriptedLoginItem;
using Status = LoginItemStatus;

namespace {

// The lambdas capture this without a context object, so a Counts must stay at its address while
// the settings can still emit. Signals sent before it is built are not counted.
struct Counts {
    int status = 0;
    int changing = 0;
    int error = 0;

    explicit Counts(LoginItemSettings& settings)
    {
        QObject::connect(&settings, &LoginItemSettings::statusChanged, [this] { ++status; });
        QObject::connect(&settings, &LoginItemSettings::changingChanged, [this] { ++changing; });
        QObject::connect(&settings, &LoginItemSettings::errorChanged, [this] { ++error; });
    }
};

} // namespace

TEST(LoginItemSettingsTest, CallsOnlyWhatTheStatusNeeds)
{
    struct Case {
        Status current;
        bool on;
        QStringList calls;
        Status after;
    };
    const QStringList none;
    const QStringList reg{QStringLiteral("register")};
    const QStringList unreg{QStringLiteral("unregister")};
    // Only notRegistered needs no call to switch off: notFound is unregistered as well. Switching
    // on skips both enabled and requiresApproval, so a pending approval is not registered twice.
    const Case cases[] = {
        {Status::notRegistered, true, reg, Status::enabled},
        {Status::notFound, true, reg, Status::enabled},
        {Status::enabled, true, none, Status::enabled},
        {Status::requiresApproval, true, none, Status::requiresApproval},
        {Status::notRegistered, false, none, Status::notRegistered},
        {Status::enabled, false, unreg, Status::notRegistered},
        {Status::requiresApproval, false, unreg, Status::notRegistered},
        {Status::notFound, false, unreg, Status::notRegistered},
    };
    for (const Case& c : cases) {
        auto item = std::make_shared<ScriptedLoginItem>();
        item->current = c.current;
        LoginItemSettings settings(item);
        EXPECT_EQ(settings.status(), c.current);
        vt::test::await(settings.setEnabled(c.on));
        EXPECT_EQ(item->calls, c.calls) << int(c.current) << c.on;
        EXPECT_EQ(settings.status(), c.after) << int(c.current) << c.on;
        EXPECT_FALSE(settings.error());
        EXPECT_FALSE(settings.changing());
    }
}

TEST(LoginItemSettingsTest, StatusIsReadAgainAfterEveryAttempt)
{
    auto item = std::make_shared<ScriptedLoginItem>();
    LoginItemSettings settings(item);
    Counts counts(settings);
    // The settings were built before this change and still hold the earlier status. The empty call
    // list below shows that setEnabled reads the item afresh before it decides.
    item->current = Status::enabled; // changed outside the page
    vt::test::await(settings.setEnabled(true));
    EXPECT_TRUE(item->calls.isEmpty());
    EXPECT_EQ(settings.status(), Status::enabled);
    EXPECT_EQ(counts.status, 1);
    EXPECT_EQ(counts.changing, 2) << "on, then off";
    EXPECT_EQ(counts.error, 0) << "clearing an empty error is silent";

    settings.setStatus(Status::enabled);
    EXPECT_EQ(counts.status, 1) << "the same status is silent";
}

TEST(LoginItemSettingsTest, FailuresBecomeTheMessage)
{
    auto item = std::make_shared<ScriptedLoginItem>();
    item->registerFailure = QStringLiteral("The operation couldn’t be completed.");
    LoginItemSettings settings(item);
    vt::test::await(settings.setEnabled(true));
    EXPECT_EQ(settings.error(),
              QStringLiteral("Could not update Launch at Login: The operation couldn’t be completed."));
    EXPECT_EQ(settings.status(), Status::notRegistered);
    EXPECT_FALSE(settings.changing());

    item->current = Status::notFound;
    // With current and afterUnregister both notFound, the expected status holds whichever of the
    // two the item reports after the failure.
    item->afterUnregister = Status::notFound;
    item->unregisterFailure = QStringLiteral("Not found.");
    vt::test::await(settings.setEnabled(false));
    EXPECT_EQ(settings.error(), QStringLiteral("Could not update Launch at Login: Not found."));
    EXPECT_EQ(settings.status(), Status::notFound);
}

TEST(LoginItemSettingsTest, ARequestWhileOneRunsIsIgnored)
{
    auto item = std::make_shared<ScriptedLoginItem>();
    item->current = Status::enabled;
    item->unregisterFailure = QStringLiteral("Busy.");
    LoginItemSettings settings(item);
    // The failed attempt leaves an error behind, so that its clearing at the start of the next
    // attempt can be seen.
    vt::test::await(settings.setEnabled(false));
    ASSERT_TRUE(settings.error());

    item->unregisterFailure.reset();
    item->holdUnregister = true;
    auto first = settings.setEnabled(false);
    ASSERT_TRUE(item->holding());
    EXPECT_TRUE(settings.changing());
    EXPECT_FALSE(settings.error()) << "a new attempt clears the old message at its start";

    // Attached after the held attempt has sent its opening signals. The counters only grow, so a
    // sum of 0 means that the ignored requests emitted nothing.
    Counts counts(settings);
    auto second = settings.setEnabled(false);
    EXPECT_TRUE(second.isReady()) << "returns at once";
    auto third = settings.setEnabled(true);
    EXPECT_TRUE(third.isReady());
    // One entry is the failed attempt and the other the held one; neither ignored request adds a
    // third.
    EXPECT_EQ(item->calls, (QStringList{QStringLiteral("unregister"), QStringLiteral("unregister")}));
    EXPECT_EQ(counts.changing + counts.error + counts.status, 0);
    EXPECT_TRUE(settings.changing());

    item->release();
    vt::test::await(std::move(first));
    EXPECT_FALSE(settings.changing());
    EXPECT_EQ(settings.status(), Status::notRegistered);
    EXPECT_FALSE(settings.error());
}

TEST(LoginItemSettingsTest, SettingsGoneWhileUnregistering)
{
    auto item = std::make_shared<ScriptedLoginItem>();
    item->current = Status::enabled;
    item->holdUnregister = true;
    auto settings = std::make_unique<LoginItemSettings>(item);
    auto running = settings->setEnabled(false);
    ASSERT_TRUE(item->holding());
    // Destroys the settings while their task is suspended in unregister. Once released, the task
    // must still run to its end without the object that started it.
    settings.reset();
    item->release();
    vt::test::await(std::move(running));
    EXPECT_EQ(item->current, Status::notRegistered);
}

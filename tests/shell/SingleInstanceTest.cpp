/*
 * Checks that one instance owns the application's name on the session bus and that later launches
 * ask it to reopen. The instance under test uses the process's shared bus connection, and a later
 * launch is played by a second named connection in the same process. claim() settles the role,
 * then requestReopen() calls the owner, which answers by emitting reopenRequested with the
 * activation token, if it accepts one. The tests need a running session bus, except the one
 * without a connection.
 */
#include "shell/SingleInstance.h"

#include "support/EventLoop.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <gtest/gtest.h>

using namespace vt;
using Claim = SingleInstance::Claim;

namespace {

// A second process's view of the bus: a connection of its own.
QDBusConnection otherLaunch(const QString& name)
{
    // Qt keeps a connection under the name given, and the bus sees it as a separate client. Each
    // test uses names of its own, so it does not pick up a connection opened by another.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

} // namespace

TEST(SingleInstanceTest, TheFirstOwnsTheNameAndASecondLaunchReopensIt)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    SingleInstance first;
    int reopened = 0;
    QObject::connect(&first, &SingleInstance::reopenRequested, [&] { ++reopened; });
    EXPECT_EQ(first.claim(), Claim::primary);
    EXPECT_EQ(first.claim(), Claim::primary) << "asked again, the answer stands";
    EXPECT_TRUE(
        QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("app.versetide.Versetide")));

    {
        SingleInstance second(otherLaunch(QStringLiteral("second")));
        EXPECT_EQ(second.claim(), Claim::secondary);
        EXPECT_TRUE(second.requestReopen());
        // Checked without pumping events: the owner has already emitted its signal by the time
        // requestReopen() returns.
        EXPECT_EQ(reopened, 1);
        EXPECT_TRUE(second.requestReopen());
        EXPECT_EQ(reopened, 2);
    }
    // Closes the connection after the second instance is gone, as when its process ends. The owner
    // of the name must still be the unique name of the shared connection.
    QDBusConnection::disconnectFromBus(QStringLiteral("second"));
    EXPECT_EQ(
        QDBusConnection::sessionBus().interface()->serviceOwner(QStringLiteral("app.versetide.Versetide")).value(),
        QDBusConnection::sessionBus().baseService())
        << "a second launch going away leaves the first the owner";
}

TEST(SingleInstanceTest, ReopenTakesNoArguments)
{
    SingleInstance first;
    ASSERT_EQ(first.claim(), Claim::primary);
    int reopened = 0;
    QObject::connect(&first, &SingleInstance::reopenRequested, [&] { ++reopened; });

    QDBusConnection caller = otherLaunch(QStringLiteral("caller"));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("app.versetide.Versetide"), QStringLiteral("/app/versetide/Versetide"),
        QStringLiteral("app.versetide.Versetide"), QStringLiteral("Reopen"));
    call << QStringLiteral("--evil");
    // BlockWithGui runs an event loop while it waits. The owner lives in this same thread, so it
    // could not answer a call that blocked the thread outright.
    const QDBusMessage answer = caller.call(call, QDBus::BlockWithGui, 5000);
    EXPECT_EQ(answer.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reopened, 0);

    // deleteLater is a slot of every QObject. If the object were exported with its inherited
    // slots, a bus client could destroy it through this call.
    QDBusMessage other = QDBusMessage::createMethodCall(
        QStringLiteral("app.versetide.Versetide"), QStringLiteral("/app/versetide/Versetide"),
        QStringLiteral("app.versetide.Versetide"), QStringLiteral("deleteLater"));
    EXPECT_EQ(caller.call(other, QDBus::BlockWithGui, 5000).type(), QDBusMessage::ErrorMessage)
        << "nothing else of the object is exported";
    QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
}

TEST(SingleInstanceTest, ASecondLaunchHandsOverItsActivationToken)
{
    SingleInstance first;
    ASSERT_EQ(first.claim(), Claim::primary);
    QStringList tokens;
    QObject::connect(&first, &SingleInstance::reopenRequested, [&](const QString& token) { tokens.append(token); });
    {
        SingleInstance second(otherLaunch(QStringLiteral("token")));
        ASSERT_EQ(second.claim(), Claim::secondary);
        // A compositor's token as sway and KWin make them; none; and text no
        // compositor made, which reopens without one.
        EXPECT_TRUE(second.requestReopen(QStringLiteral("sway-7f3a_91:x/Qe+1=")));
        EXPECT_TRUE(second.requestReopen());
        EXPECT_TRUE(second.requestReopen(QStringLiteral("two\nlines")));
        EXPECT_TRUE(second.requestReopen(QString(600, u'a')));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("token"));
    EXPECT_EQ(tokens, (QStringList{QStringLiteral("sway-7f3a_91:x/Qe+1="), QString(), QString(), QString()}));

    // Called directly, the method checks the token too.
    tokens.clear();
    // Goes past requestReopen() and sends the message by hand, so that what is tested is the
    // receiving side. The tab makes the token unfit, yet the call gets a normal reply and an empty
    // token is passed on.
    QDBusConnection caller = otherLaunch(QStringLiteral("direct"));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("app.versetide.Versetide"), QStringLiteral("/app/versetide/Versetide"),
        QStringLiteral("app.versetide.Versetide"), QStringLiteral("ReopenWithActivationToken"));
    call << QStringLiteral("tab\there");
    EXPECT_EQ(caller.call(call, QDBus::BlockWithGui, 5000).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(tokens, QStringList{QString()});
    QDBusConnection::disconnectFromBus(QStringLiteral("direct"));
}

TEST(SingleInstanceTest, TheNameIsFreedWhenTheFirstQuits)
{
    {
        // Leaving the block destroys the owner, and that alone must give up the name, because the
        // shared connection it was claimed on stays open.
        SingleInstance first;
        ASSERT_EQ(first.claim(), Claim::primary);
    }
    SingleInstance next(otherLaunch(QStringLiteral("next")));
    EXPECT_EQ(next.claim(), Claim::primary);
    int reopened = 0;
    QObject::connect(&next, &SingleInstance::reopenRequested, [&] { ++reopened; });
    // The roles are swapped here: the late instance uses the shared connection that owned the name
    // before, and its request must reach the new owner on the other one.
    SingleInstance late;
    EXPECT_EQ(late.claim(), Claim::secondary);
    EXPECT_TRUE(late.requestReopen());
    EXPECT_EQ(reopened, 1);
}

TEST(SingleInstanceTest, WithoutABusTheInstanceRunsAlone)
{
    // No connection of this name was ever made, so Qt hands back one that is not connected. The
    // claim is then unavailable rather than secondary, which lets a caller tell a missing bus from
    // a running instance.
    SingleInstance alone(QDBusConnection(QStringLiteral("never connected")));
    EXPECT_EQ(alone.claim(), Claim::unavailable);
    EXPECT_FALSE(alone.requestReopen());
}

/*
 * Runs SecretServiceStore against a real keyring daemon and uses secret-tool as a second,
 * independent reader and writer of the same items. The fixture starts a daemon for each of its
 * tests. One plain test starts this program again as a child with an unusable session bus, to see
 * every operation report that the service is missing. The last test restarts the daemon between
 * saves made on a background thread.
 */
#include "core/SerialExecutor.h"
#include "platform/OptionalCredentialRead.h"
#include "platform/SecretServiceStore.h"
#include "support/EventLoop.h"
#include "support/GnomeKeyring.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::GnomeKeyring;
// secret-tool reads the same items, so the attributes are the ones named.
using vt::test::secretTool;

namespace {

const SecureItemQuery item{QStringLiteral("versetide.test.service"), QStringLiteral("test-account")};

// Locks the collection over D-Bus, without going through the store under test. Only a proper reply
// counts as success; an error or no answer within five seconds gives false.
bool lockDefaultCollection()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    call << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath("/org/freedesktop/secrets/aliases/default")});
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

class SecureStoreKeyringTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works without a
    // daemon.
    void SetUp() override { ASSERT_TRUE(keyring.start()) << keyring.error().toStdString(); }

    // Declared before the store and so destroyed after it: the daemon object outlives its client.
    GnomeKeyring keyring;
    SecretServiceStore store;
};

} // namespace

TEST_F(SecureStoreKeyringTest, AddReadUpdateRemove)
{
    // Nothing is stored yet, so all three must report a missing item; update in particular must
    // not create one.
    EXPECT_EQ(store.copyMatching(item).status, SecureStore::itemNotFound);
    EXPECT_EQ(store.update(item, "one"), SecureStore::itemNotFound);
    EXPECT_EQ(store.remove(item), SecureStore::itemNotFound);

    EXPECT_EQ(store.add(item, "one", QStringLiteral("Versetide test item")), SecureStore::success);
    const SecureStore::Lookup first = store.copyMatching(item);
    EXPECT_EQ(first.status, SecureStore::success);
    EXPECT_EQ(first.data, QByteArray("one"));
    EXPECT_EQ(secretTool({QStringLiteral("lookup"), QStringLiteral("service"), item.service, QStringLiteral("account"),
                          item.account}),
              "one");

    // The length is given because the value has a zero byte inside: 3 + 1 + 5 = 9 bytes. Without
    // it QByteArray would stop after "two", and the test would miss a store that cuts the value
    // there.
    EXPECT_EQ(store.update(item, QByteArray("two\0bytes", 9)), SecureStore::success);
    EXPECT_EQ(OptionalCredentialRead::data(item, store), QByteArray("two\0bytes", 9));
    // Another account of the same service is another item.
    EXPECT_EQ(store.copyMatching({item.service, QStringLiteral("other")}).status, SecureStore::itemNotFound);

    EXPECT_EQ(store.remove(item), SecureStore::success);
    EXPECT_EQ(store.copyMatching(item).status, SecureStore::itemNotFound);
    EXPECT_TRUE(secretTool({QStringLiteral("lookup"), QStringLiteral("service"), item.service,
                            QStringLiteral("account"), item.account})
                    .isEmpty());
}

TEST_F(SecureStoreKeyringTest, ItemsMadeByOtherToolsAreFound)
{
    QProcess tool;
    tool.start(QStandardPaths::findExecutable(QStringLiteral("secret-tool")),
               {QStringLiteral("store"), QStringLiteral("--label=made elsewhere"), QStringLiteral("service"),
                item.service, QStringLiteral("account"), item.account});
    ASSERT_TRUE(tool.waitForStarted());
    tool.write("from the tool");
    // secret-tool reads the secret from its standard input up to the end, so it would not finish
    // while the channel stays open.
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(10000));
    ASSERT_EQ(tool.exitCode(), 0);
    EXPECT_EQ(OptionalCredentialRead::data(item, store), QByteArray("from the tool"));
}

TEST_F(SecureStoreKeyringTest, ALockedCollectionReadsAsNothingWithoutAPrompt)
{
    // The item must be stored before the lock; otherwise the read could fail merely because
    // nothing is there.
    ASSERT_EQ(store.add(item, "secret", QStringLiteral("Versetide test item")), SecureStore::success);
    ASSERT_TRUE(lockDefaultCollection());
    // No prompter runs here: a read that asked to unlock would hang or fail
    // differently.
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(store.copyMatching(item).status, SecureStore::interactionNotAllowed);
    EXPECT_EQ(OptionalCredentialRead::data(item, store), std::nullopt);
    EXPECT_LT(timer.elapsed(), 5000);
}

// Run by NoSecretServiceMeansNotAvailable in a child process whose session bus
// does not exist.
TEST(SecureStoreKeyringChild, DISABLED_WithoutABus)
{
    SecretServiceStore store;
    EXPECT_EQ(store.copyMatching(item).status, SecureStore::notAvailable);
    EXPECT_EQ(OptionalCredentialRead::data(item, store), std::nullopt);
    EXPECT_EQ(store.add(item, "secret", QStringLiteral("label")), SecureStore::notAvailable);
    EXPECT_EQ(store.update(item, "secret"), SecureStore::notAvailable);
    EXPECT_EQ(store.remove(item), SecureStore::notAvailable);
}

TEST(SecretServiceStoreTest, NoSecretServiceMeansNotAvailable)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the child's copy of the environment is changed, so the tests in this process keep their
    // bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    child.setProcessEnvironment(environment);
    // Both options are needed, as the filter alone does not run a disabled test.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=SecureStoreKeyringChild.DISABLED_WithoutABus")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of 0 is not enough, since a filter that matches no test also ends with 0. This
    // line shows that the one test really ran.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

// The application reaches the store from a background thread, where
// libsecret's own watch of the service name never runs: after the daemon
// restarts, its cached connection names the old daemon and the old session.
TEST_F(SecureStoreKeyringTest, SavesAfterTheKeyringRestartsSucceed)
{
    SerialExecutor executor;
    // Runs the job on the executor's thread and keeps this thread's event loop going until it is
    // done. The check is EXPECT because ASSERT cannot be used in a lambda that returns a value.
    auto onWorker = [&executor](auto job) {
        auto future = executor.run(std::move(job));
        EXPECT_TRUE(test::pumpUntil([&future] { return future.isFinished(); }));
        return future.result();
    };
    // A second account, so that the add after the restart makes a new item and the first one stays
    // as it was for the update further down.
    const SecureItemQuery other{item.service, QStringLiteral("after-restart")};
    ASSERT_EQ(onWorker([&] { return store.add(item, "before", QStringLiteral("Versetide test item")); }),
              SecureStore::success);
    // Besides checking the value, this has the store use its connection to the first daemon before
    // that daemon goes away.
    ASSERT_EQ(onWorker([&] { return store.copyMatching(item).data; }), QByteArray("before"));

    // The daemon goes and comes back with the same files; first an add meets
    // the stale connection, then an update.
    keyring.stop();
    ASSERT_TRUE(keyring.start()) << keyring.error().toStdString();
    EXPECT_EQ(onWorker([&] { return store.add(other, "after", QStringLiteral("Versetide test item")); }),
              SecureStore::success);
    EXPECT_EQ(onWorker([&] { return store.copyMatching(other).data; }), QByteArray("after"));
    EXPECT_EQ(secretTool({QStringLiteral("lookup"), QStringLiteral("service"), other.service, QStringLiteral("account"),
                          other.account}),
              "after");

    // The calls since the last restart have already reached the new daemon, so it takes another
    // restart for update to be the first to meet a stale connection.
    keyring.stop();
    ASSERT_TRUE(keyring.start()) << keyring.error().toStdString();
    // This succeeds only if the item added at the start has outlived both restarts; a lost one
    // would give itemNotFound.
    EXPECT_EQ(onWorker([&] { return store.update(item, "updated"); }), SecureStore::success);
    EXPECT_EQ(onWorker([&] { return store.copyMatching(item).data; }), QByteArray("updated"));
    EXPECT_EQ(secretTool({QStringLiteral("lookup"), QStringLiteral("service"), item.service, QStringLiteral("account"),
                          item.account}),
              "updated");
}

/*
 * Checks that a key saved through SpicyKeyStore lands in a GNOME keyring and can be read by
 * another process. Each keyring test starts its own keyring, then builds the key store over a
 * temporary settings file and the Secret Service. A save leaves the key in the keyring and a
 * boolean flag in the settings. To rule out values held in memory, readInChild runs this binary
 * again on one disabled test, passing the settings path and the expected digest through
 * environment variables.
 */
#include "core/SerialExecutor.h"
#include "lyrics/SpicyKeyStore.h"
#include "platform/SecretServiceStore.h"
#include "support/EventLoop.h"
#include "support/GnomeKeyring.h"
#include "support/TempDefaults.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace vt;
using vt::test::GnomeKeyring;
using vt::test::secretTool;

namespace {

const QString KEY = QStringLiteral("pk_tst_keyring-0123456789");

Endpoints endpoints()
{
    Endpoints e;
    e.spicyKeyPrefix = QStringLiteral("pk_tst");
    e.spicyKeyPrefixAlt = QStringLiteral("sk_tst");
    return e;
}

// Keys are compared by digest so that a failing check never prints one.
QByteArray digest(const QString& text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
}

struct ChildRun {
    int exitCode = -1;
    QByteArray output;
};

// Reads the key in a new process of this test binary, so nothing is served
// from memory: the child checks what it read against `expected` ("none" for
// no key) and exits with its test result.
ChildRun readInChild(const QString& defaultsPath, const QByteArray& expected)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VT_SPICY_CHILD_DEFAULTS"), defaultsPath);
    environment.insert(QStringLiteral("VT_SPICY_CHILD_EXPECT"), QString::fromLatin1(expected));
    // setProcessEnvironment replaces the child's whole environment, so the two variables are added
    // to a copy of this process's own.
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=SpicyKeyStoreChild.DISABLED_ReadsTheKey")});
    // The result of the wait is not needed: a child that fails to start or prints no pass line in
    // time is turned into -1 by the output check below.
    child.waitForFinished(60000);
    ChildRun run{child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1, child.readAll()};
    // A filter that matched nothing would pass too.
    if (!run.output.contains("[  PASSED  ] 1 test.")) {
        run.exitCode = -1;
    }
    return run;
}

QStringList itemArguments()
{
    return {QStringLiteral("service"), SpicyKeyStore::item.service, QStringLiteral("account"),
            SpicyKeyStore::item.account};
}

} // namespace

// Run by readInChild. The DISABLED_ prefix keeps it out of ordinary runs, where the variables are
// unset and the comparison with an empty value would fail.
TEST(SpicyKeyStoreChild, DISABLED_ReadsTheKey)
{
    UserDefaults defaults(qEnvironmentVariable("VT_SPICY_CHILD_DEFAULTS"));
    SecretServiceStore store;
    const Endpoints e = endpoints();
    const std::optional<QString> key = SpicyKeyStore(defaults, store, e).read();
    // "none" cannot be mistaken for a key, whose digest is 64 hex characters.
    const QByteArray read = key ? digest(*key) : QByteArray("none");
    EXPECT_TRUE(read == qgetenv("VT_SPICY_CHILD_EXPECT")) << "the key read differs";
}

TEST(SpicyKeyStoreKeyringTest, SavedKeyIsReadByANewProcessAndRemoved)
{
    // Declared before the store, so the keyring is running when the store is built and is
    // destroyed after it.
    GnomeKeyring keyring;
    ASSERT_TRUE(keyring.start()) << keyring.error().toStdString();
    test::TempDefaults defaults;
    SecretServiceStore store;
    const Endpoints e = endpoints();
    const SpicyKeyStore keys(defaults.defaults(), store, e);

    keys.save(KEY);
    // The second save must replace the item, not add another; the count of label lines below
    // proves it.
    keys.save(KEY);
    // One item, under the names the settings of other tools see.
    EXPECT_TRUE(secretTool(QStringList{QStringLiteral("lookup")} + itemArguments()) == KEY.toUtf8());
    const QByteArray search =
        secretTool(QStringList{QStringLiteral("search"), QStringLiteral("--all")} + itemArguments());
    EXPECT_EQ(search.count("\nlabel = "), 1);

    const ChildRun reading = readInChild(defaults.path(), digest(KEY));
    EXPECT_EQ(reading.exitCode, 0);
    EXPECT_FALSE(reading.output.contains(KEY.toUtf8()));

    const QByteArray settings = defaults.fileContents();
    EXPECT_TRUE(settings.contains("publicSpicyKeySaved.v1"));
    EXPECT_FALSE(settings.contains(KEY.toUtf8()));

    keys.remove();
    EXPECT_TRUE(secretTool(QStringList{QStringLiteral("lookup")} + itemArguments()).isEmpty());
    EXPECT_FALSE(defaults->boolean(SpicyKeyStore::savedFlagKey));
    EXPECT_EQ(readInChild(defaults.path(), "none").exitCode, 0);
    // Removing again is no error.
    EXPECT_NO_THROW(keys.remove());
}

TEST(SpicyKeyStoreKeyringTest, AKeyDeletedElsewhereReadsAsNothing)
{
    GnomeKeyring keyring;
    ASSERT_TRUE(keyring.start()) << keyring.error().toStdString();
    test::TempDefaults defaults;
    SecretServiceStore store;
    const Endpoints e = endpoints();
    const SpicyKeyStore keys(defaults.defaults(), store, e);

    keys.save(KEY);
    // Deleting the item directly leaves the flag set. The flag says only that a key was saved
    // once, so a read must cope with a missing item.
    secretTool(QStringList{QStringLiteral("clear")} + itemArguments());
    EXPECT_EQ(readInChild(defaults.path(), "none").exitCode, 0);
    EXPECT_EQ(keys.read(), std::nullopt);
    EXPECT_TRUE(defaults->boolean(SpicyKeyStore::savedFlagKey));
}

TEST(SpicyKeyStoreKeyringTest, WorksOffTheMainThreadWhileTheEventLoopRuns)
{
    GnomeKeyring keyring;
    ASSERT_TRUE(keyring.start()) << keyring.error().toStdString();
    test::TempDefaults defaults;
    SecretServiceStore store;
    const Endpoints e = endpoints();
    const SpicyKeyStore keys(defaults.defaults(), store, e);

    SerialExecutor executor;
    QFuture<bool> saved = executor.run([&keys] {
        keys.save(KEY);
        return keys.read() == KEY;
    });
    // Pumping keeps the main event loop turning while the task works. The assertion has to come
    // before result(), which would block on an unfinished future.
    ASSERT_TRUE(test::pumpUntil([&] { return saved.isFinished(); }));
    EXPECT_TRUE(saved.result());
}

/*
 * Checks the rules of SpicyKeyStore without a real keyring. The in-memory store counts its calls
 * and can be told to fail with a chosen status, so the tests see which steps ran as well as what
 * came out. A save validates the key, then updates the item or adds it, and sets the flag in the
 * settings only on success. A read looks at the flag before it touches the store.
 */
#include "lyrics/SpicyKeyStore.h"

#include "core/PlatformWording.h"
#include "lyrics/SpicyLyricsError.h"
#include "support/InMemorySecureStore.h"
#include "support/TempDefaults.h"

#include <gtest/gtest.h>

using namespace vt;
using vt::test::InMemorySecureStore;

namespace {

const QString KEY = QStringLiteral("pk_tst_0123456789abcdef");
const QString refusal = QStringLiteral("Use a Spicy Lyrics publishable key that begins with pk_tst, not a secret key.");

class SpicyKeyStoreTest : public ::testing::Test {
protected:
    SpicyKeyStoreTest()
    {
        endpoints.spicyKeyPrefix = QStringLiteral("pk_tst");
        endpoints.spicyKeyPrefixAlt = QStringLiteral("sk_tst");
    }

    // Built anew on each call, so it picks up changes a test made to endpoints and holds nothing
    // over from an earlier save.
    SpicyKeyStore keys() { return SpicyKeyStore(defaults.defaults(), store, endpoints); }

    // The sentence save() refuses with, or nothing when it saved.
    std::optional<QString> saveError(const QString& key)
    {
        try {
            keys().save(key);
        } catch (const SpicyLyricsError& e) {
            return e.message();
        }
        return std::nullopt;
    }

    bool flag() { return defaults->boolean(SpicyKeyStore::savedFlagKey); }

    test::TempDefaults defaults;
    InMemorySecureStore store;
    Endpoints endpoints;
};

} // namespace

TEST_F(SpicyKeyStoreTest, SaveThenReadGivesTheKeyBack)
{
    EXPECT_EQ(saveError(KEY), std::nullopt);
    EXPECT_TRUE(flag());
    EXPECT_EQ(keys().read(), KEY);
    const auto item = store.item(SpicyKeyStore::item);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->data, KEY.toUtf8());
    EXPECT_EQ(SpicyKeyStore::item.service, QStringLiteral("lgz.tbsqievtc.hysve.tstovb.z5"));
    EXPECT_EQ(SpicyKeyStore::item.account, QStringLiteral("publishable-key"));
    // Only the flag lands in the settings, never the key.
    EXPECT_FALSE(defaults.fileContents().contains(KEY.toUtf8()));
    EXPECT_TRUE(defaults.fileContents().contains("publicSpicyKeySaved.v1"));
}

TEST_F(SpicyKeyStoreTest, SavingTwiceUpdatesTheOneItem)
{
    ASSERT_EQ(saveError(KEY), std::nullopt);
    ASSERT_EQ(saveError(KEY + QStringLiteral("2")), std::nullopt);
    EXPECT_EQ(store.itemCount(), 1);
    // The first save tries an update, finds no item and adds one; the second save's update
    // succeeds. That makes two updates and one add.
    EXPECT_EQ(store.adds, 1);
    EXPECT_EQ(store.updates, 2);
    EXPECT_EQ(keys().read(), KEY + QStringLiteral("2"));
    EXPECT_TRUE(flag());
}

TEST_F(SpicyKeyStoreTest, RefusedKeysChangeNothing)
{
    // Most of these begin with pk_tst, so the prefix alone does not decide. White space at either
    // end is refused rather than trimmed, even a single line break after a good key.
    const std::vector<std::pair<const char*, QString>> cases{
        {"space inside", QStringLiteral("pk_tst_01 23")},
        {"trailing line break", KEY + QStringLiteral("\n")},
        {"leading space", QStringLiteral(" ") + KEY},
        {"no-break space", KEY + QChar(0x00A0)},
        {"tab", KEY + QStringLiteral("\t")},
        {"secret key", QStringLiteral("sk_tst_0123456789abcdef")},
        {"other prefix", QStringLiteral("pk_live_0123")},
        {"non-ASCII", KEY + QChar(0x00E9)},
        {"control character", KEY + QChar(0x7F)},
        {"empty", QString()},
    };
    for (const auto& [name, key] : cases) {
        EXPECT_EQ(saveError(key), refusal) << name;
    }
    EXPECT_EQ(store.updates + store.adds, 0);
    EXPECT_FALSE(defaults->contains(SpicyKeyStore::savedFlagKey));
}

TEST_F(SpicyKeyStoreTest, WithoutAPrefixNoKeyIsAccepted)
{
    // The prefix serves both the check and the wording: without it a key that passed before is
    // refused, and the sentence loses its "that begins with" part.
    endpoints.spicyKeyPrefix.clear();
    EXPECT_EQ(saveError(KEY), QStringLiteral("Use a Spicy Lyrics publishable key, not a secret key."));
    EXPECT_EQ(store.updates + store.adds, 0);
}

TEST_F(SpicyKeyStoreTest, StoreFailuresKeepTheFlag)
{
    store.updateStatus = SecureStore::notAvailable;
    EXPECT_EQ(saveError(KEY), PlatformWording::spicyKeySaveFailed().arg(-25291));
    EXPECT_FALSE(defaults->contains(SpicyKeyStore::savedFlagKey));

    store.updateStatus.reset();
    // The update behaves normally again but the store is still empty, so the save goes on to the
    // add and fails there.
    store.addStatus = SecureStore::failure;
    EXPECT_EQ(saveError(KEY), PlatformWording::spicyKeySaveFailed().arg(-25293));
    EXPECT_FALSE(defaults->contains(SpicyKeyStore::savedFlagKey));

    store.addStatus.reset();
    ASSERT_EQ(saveError(KEY), std::nullopt);
    // A failed removal must leave the flag set; otherwise read() would ignore a key that is still
    // stored.
    store.removeStatus = SecureStore::interactionNotAllowed;
    try {
        keys().remove();
        FAIL() << "no error";
    } catch (const SpicyLyricsError& e) {
        EXPECT_EQ(e.message(), PlatformWording::spicyKeyRemoveFailed().arg(-25308));
    }
    EXPECT_TRUE(flag());
}

TEST_F(SpicyKeyStoreTest, RemovingClearsTheFlagEvenWhenNothingWasStored)
{
    defaults->set(SpicyKeyStore::savedFlagKey, true);
    keys().remove();
    EXPECT_EQ(store.removes, 1);
    // The flag is written as false, not taken out of the settings.
    EXPECT_TRUE(defaults->contains(SpicyKeyStore::savedFlagKey));
    EXPECT_FALSE(flag());

    ASSERT_EQ(saveError(KEY), std::nullopt);
    keys().remove();
    EXPECT_EQ(store.itemCount(), 0);
    EXPECT_FALSE(flag());
}

TEST_F(SpicyKeyStoreTest, ReadTrustsTheFlag)
{
    // The key is in the store but no flag is set, so read() gives nothing without asking the
    // store, and reads stays 0.
    store.put(SpicyKeyStore::item, KEY.toUtf8());
    EXPECT_EQ(keys().read(), std::nullopt);
    EXPECT_EQ(store.reads, 0);

    defaults->set(SpicyKeyStore::savedFlagKey, true);
    EXPECT_EQ(keys().read(), KEY);

    // Deleted elsewhere: nothing, and the flag stays.
    store.remove(SpicyKeyStore::item);
    EXPECT_EQ(keys().read(), std::nullopt);
    EXPECT_TRUE(flag());
}

TEST_F(SpicyKeyStoreTest, ReadGivesNothingForBadDataOrFailures)
{
    defaults->set(SpicyKeyStore::savedFlagKey, true);
    // These bytes are not valid UTF-8, so they cannot be turned into a key.
    store.put(SpicyKeyStore::item, QByteArray("\xff\xfe"));
    EXPECT_EQ(keys().read(), std::nullopt);
    // The status outranks the data: a good key delivered with a failure status is ignored.
    store.scriptedLookup = SecureStore::Lookup{SecureStore::interactionNotAllowed, KEY.toUtf8()};
    EXPECT_EQ(keys().read(), std::nullopt);
    EXPECT_TRUE(flag());
}

/*
 * Checks that the login data goes to the secure store while a plain flag in the defaults records
 * that something was saved. read() asks the store only when that flag is set, so save() and
 * remove() may change it only after the store has done its part. The in-memory store counts calls
 * and can be told which status to return, which lets a test fail a single operation.
 */
#include "identity/SpotifyTokenStore.h"

#include "core/PlatformWording.h"
#include "lyrics/SpicyLyricsError.h"
#include "support/InMemorySecureStore.h"
#include "support/TempDefaults.h"

#include <gtest/gtest.h>

using namespace vt;

namespace {

struct Fixture {
    Fixture() { endpoints.spotifyClientId = QStringLiteral("0123456789abcdef0123456789abcdef"); }

    test::TempDefaults defaults;
    test::InMemorySecureStore store;
    Endpoints endpoints;
    // Built before the constructor body sets the client identifier, so it has to look at endpoints
    // when asked and not copy the identifier here.
    SpotifyTokenStore tokens{defaults.defaults(), store, endpoints};
};

} // namespace

TEST(SpotifyTokenStoreTest, TheItemIsNamedByServiceAndClientIdentifier)
{
    Fixture f;
    EXPECT_EQ(f.tokens.query().service, QStringLiteral("app.versetide.spotify.public.v1"));
    EXPECT_EQ(f.tokens.query().account, f.endpoints.spotifyClientId);
}

TEST(SpotifyTokenStoreTest, SaveAddsOnceThenReplacesTheDataAndSetsTheFlag)
{
    Fixture f;
    f.tokens.save("first");
    EXPECT_EQ(f.store.adds, 1);
    f.tokens.save("second");
    EXPECT_EQ(f.store.adds, 1);
    // Updating comes first, and adding follows when there is nothing to update: the first save
    // makes one update and one add, the second just an update.
    EXPECT_EQ(f.store.updates, 2);
    EXPECT_EQ(f.store.itemCount(), 1);
    EXPECT_EQ(f.store.item(f.tokens.query())->data, "second");
    EXPECT_TRUE(f.defaults->boolean(SpotifyTokenStore::savedFlagKey));
    EXPECT_EQ(f.tokens.read(), QByteArray("second"));
    EXPECT_FALSE(f.defaults.fileContents().contains("second"));
}

TEST(SpotifyTokenStoreTest, FailuresSayTheirSentenceAndLeaveTheFlag)
{
    Fixture f;
    f.store.updateStatus = SecureStore::failure;
    try {
        f.tokens.save("x");
        ADD_FAILURE();
    } catch (const SpicyLyricsError& e) {
        EXPECT_EQ(e.message(), PlatformWording::spotifyLoginStoreFailed());
    }
    EXPECT_FALSE(f.defaults->contains(SpotifyTokenStore::savedFlagKey));

    f.store.updateStatus.reset();
    f.tokens.save("x");
    f.store.removeStatus = SecureStore::interactionNotAllowed;
    try {
        f.tokens.remove();
        ADD_FAILURE();
    } catch (const SpicyLyricsError& e) {
        EXPECT_EQ(e.message(), PlatformWording::spotifyLoginRemoveFailed());
    }
    // The item may still be stored, so the flag must stay for read() to find it.
    EXPECT_TRUE(f.defaults->boolean(SpotifyTokenStore::savedFlagKey));

    // Removing what is not there counts as removed.
    f.store.removeStatus = SecureStore::itemNotFound;
    EXPECT_NO_THROW(f.tokens.remove());
    EXPECT_FALSE(f.defaults->boolean(SpotifyTokenStore::savedFlagKey));
}

TEST(SpotifyTokenStoreTest, ReadingTouchesTheStoreOnlyWhileTheFlagIsSet)
{
    Fixture f;
    f.store.put(f.tokens.query(), "stored");
    EXPECT_EQ(f.tokens.read(), std::nullopt);
    EXPECT_EQ(f.store.reads, 0);
    f.defaults->set(SpotifyTokenStore::savedFlagKey, true);
    EXPECT_EQ(f.tokens.read(), QByteArray("stored"));
    // The status decides, even when data comes along with it.
    f.store.scriptedLookup = SecureStore::Lookup{SecureStore::interactionNotAllowed, QByteArray("stored")};
    EXPECT_EQ(f.tokens.read(), std::nullopt);
}

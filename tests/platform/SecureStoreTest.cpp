/*
 * Checks that an optional credential read hands out bytes only when the store reports success and
 * has bytes to give, and nothing in every other scripted case. An in-memory store stands in for
 * the real one, so each status can be produced at will.
 */
#include "platform/OptionalCredentialRead.h"
#include "support/InMemorySecureStore.h"

#include <gtest/gtest.h>

using namespace vt;
using vt::test::InMemorySecureStore;

namespace {

const SecureItemQuery item{QStringLiteral("service.test"), QStringLiteral("account")};

} // namespace

TEST(SecureStoreTest, OptionalReadGivesDataOnlyForSuccess)
{
    // Null data leaves the lookup without bytes, while "" gives it an empty value. The two must
    // stay apart: a stored empty secret is a result, and success without bytes is not.
    const auto read = [](qint32 status, const char* data) {
        InMemorySecureStore store;
        SecureStore::Lookup lookup;
        lookup.status = status;
        if (data) {
            lookup.data = QByteArray(data);
        }
        store.scriptedLookup = lookup;
        auto result = OptionalCredentialRead::data(item, store);
        // One read must settle the matter, with no second try after a failure.
        EXPECT_EQ(store.reads, 1);
        return result;
    };
    EXPECT_EQ(read(SecureStore::success, "secret"), QByteArray("secret")) << "stored item";
    EXPECT_EQ(read(SecureStore::success, ""), QByteArray("")) << "stored empty item";
    EXPECT_EQ(read(SecureStore::success, nullptr), std::nullopt) << "success without bytes";
    EXPECT_EQ(read(SecureStore::itemNotFound, nullptr), std::nullopt) << "missing item";
    EXPECT_EQ(read(SecureStore::interactionNotAllowed, nullptr), std::nullopt) << "locked";
    EXPECT_EQ(read(SecureStore::notAvailable, nullptr), std::nullopt) << "no secret service";
    EXPECT_EQ(read(SecureStore::failure, "stale"), std::nullopt) << "failure with bytes";
    EXPECT_EQ(read(SecureStore::interactionNotAllowed, "stale"), std::nullopt) << "locked with bytes";
}

TEST(SecureStoreTest, OptionalReadFindsTheItemByServiceAndAccount)
{
    InMemorySecureStore store;
    store.put(item, "secret");
    EXPECT_EQ(OptionalCredentialRead::data(item, store), QByteArray("secret"));
    // Each of these lookups matches the stored item in one half only, so both service and account
    // have to count.
    EXPECT_EQ(OptionalCredentialRead::data({item.service, QStringLiteral("other")}, store), std::nullopt);
    EXPECT_EQ(OptionalCredentialRead::data({QStringLiteral("other"), item.account}, store), std::nullopt);
}

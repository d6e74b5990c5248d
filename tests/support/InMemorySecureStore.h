#pragma once

#include "platform/SecureStore.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <map>
#include <optional>
#include <utility>

namespace vt::test {

// A secure store in memory. Each operation can be scripted to answer a fixed
// status (and a read a fixed lookup) instead of touching the items; every
// call is counted.
class InMemorySecureStore final : public SecureStore {
public:
    struct Item {
        QByteArray data;
        QString label;
    };

    Lookup copyMatching(const SecureItemQuery& query) override;
    qint32 update(const SecureItemQuery& query, const QByteArray& data) override;
    qint32 add(const SecureItemQuery& query, const QByteArray& data, const QString& label) override;
    qint32 remove(const SecureItemQuery& query) override;

    // Puts an item in place as another program would.
    void put(const SecureItemQuery& query, const QByteArray& data);
    std::optional<Item> item(const SecureItemQuery& query) const;
    int itemCount() const;

    std::optional<Lookup> scriptedLookup;
    std::optional<qint32> updateStatus;
    std::optional<qint32> addStatus;
    std::optional<qint32> removeStatus;

    int reads = 0;
    int updates = 0;
    int adds = 0;
    int removes = 0;

private:
    using Key = std::pair<QString, QString>;
    static Key keyOf(const SecureItemQuery& query) { return {query.service, query.account}; }

    mutable QMutex m_mutex;
    std::map<Key, Item> m_items;
};

} // namespace vt::test

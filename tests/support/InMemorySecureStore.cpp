/*
 * Keeps items in a map keyed by service and account, so two queries that agree in both mean the
 * same item. The four store operations count the call, then return the scripted answer if there is
 * one, and only then touch the map. put(), item() and itemCount() skip the first two steps, so a
 * test can set up and inspect items without disturbing the counts. One mutex guards each method.
 */
#include "InMemorySecureStore.h"

#include <QMutexLocker>

namespace vt::test {

SecureStore::Lookup InMemorySecureStore::copyMatching(const SecureItemQuery& query)
{
    QMutexLocker lock(&m_mutex);
    ++reads;
    if (scriptedLookup) {
        return *scriptedLookup;
    }
    const auto found = m_items.find(keyOf(query));
    if (found == m_items.end()) {
        return {itemNotFound, std::nullopt};
    }
    return {success, found->second.data};
}

qint32 InMemorySecureStore::update(const SecureItemQuery& query, const QByteArray& data)
{
    QMutexLocker lock(&m_mutex);
    ++updates;
    if (updateStatus) {
        return *updateStatus;
    }
    const auto found = m_items.find(keyOf(query));
    if (found == m_items.end()) {
        return itemNotFound;
    }
    // Only the data changes; the label given to add() stays.
    found->second.data = data;
    return success;
}

qint32 InMemorySecureStore::add(const SecureItemQuery& query, const QByteArray& data, const QString& label)
{
    QMutexLocker lock(&m_mutex);
    ++adds;
    if (addStatus) {
        return *addStatus;
    }
    // The Keychain refuses a second item with the same identity.
    if (m_items.count(keyOf(query))) {
        return -25299;
    }
    m_items[keyOf(query)] = Item{data, label};
    return success;
}

qint32 InMemorySecureStore::remove(const SecureItemQuery& query)
{
    QMutexLocker lock(&m_mutex);
    ++removes;
    if (removeStatus) {
        return *removeStatus;
    }
    // erase returns how many entries went, 1 or 0, which picks the status.
    return m_items.erase(keyOf(query)) ? success : itemNotFound;
}

void InMemorySecureStore::put(const SecureItemQuery& query, const QByteArray& data)
{
    QMutexLocker lock(&m_mutex);
    // Replaces an existing item, label included, where add() would refuse it.
    m_items[keyOf(query)] = Item{data, QString()};
}

std::optional<InMemorySecureStore::Item> InMemorySecureStore::item(const SecureItemQuery& query) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_items.find(keyOf(query));
    if (found == m_items.end()) {
        return std::nullopt;
    }
    return found->second;
}

int InMemorySecureStore::itemCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_items.size());
}

} // namespace vt::test

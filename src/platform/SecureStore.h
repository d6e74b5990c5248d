#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace vt {

// One generic-password item, named by its service and account.
struct SecureItemQuery {
    QString service;
    QString account;

    friend bool operator==(const SecureItemQuery&, const SecureItemQuery&) = default;
};

// The user's secret store. Every call may block while the store answers, so
// callers keep them off the main thread. Statuses are the Keychain's numbers,
// so messages that show one keep their form on every platform.
class SecureStore {
public:
    static constexpr qint32 success = 0;
    static constexpr qint32 itemNotFound = -25300;
    static constexpr qint32 interactionNotAllowed = -25308;
    static constexpr qint32 notAvailable = -25291;
    static constexpr qint32 failure = -25293;

    struct Lookup {
        qint32 status = failure;
        std::optional<QByteArray> data;
    };

    virtual ~SecureStore() = default;

    // The item's data. Never unlocks and never asks the user anything: a
    // locked item reads as interactionNotAllowed.
    virtual Lookup copyMatching(const SecureItemQuery& query) = 0;
    // Replaces the data of the existing item; itemNotFound when there is none.
    virtual qint32 update(const SecureItemQuery& query, const QByteArray& data) = 0;
    // Adds the item; `label` is what keyring managers show for it.
    virtual qint32 add(const SecureItemQuery& query, const QByteArray& data, const QString& label) = 0;
    // Deletes the item; itemNotFound when there was none.
    virtual qint32 remove(const SecureItemQuery& query) = 0;

    // The platform's store.
    static SecureStore& system();
};

} // namespace vt

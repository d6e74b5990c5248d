// libsecret and glib first: their headers clash with Qt's keywords.
#include <libsecret/secret.h>

#include "SecretServiceStore.h"

#include <QMutex>
#include <QMutexLocker>

#include <functional>
#include <memory>

namespace vt {

namespace {

// Generic items, so that items made by other tools with the same attributes
// match too.
const SecretSchema* schema()
{
    static const SecretSchema value = {
        "org.freedesktop.Secret.Generic",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    return &value;
}

// libsecret keeps one service proxy per process; calls are serialised so that
// its state is only ever touched from one thread at a time.
QMutex& libsecretLock()
{
    static QMutex mutex;
    return mutex;
}

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

struct ObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};

struct ItemList {
    GList* items = nullptr;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

struct Attributes {
    explicit Attributes(const SecureItemQuery& query)
        : service(query.service.toUtf8()), account(query.account.toUtf8()),
          table(g_hash_table_new(g_str_hash, g_str_equal))
    {
        g_hash_table_insert(table, const_cast<char*>("service"), service.data());
        g_hash_table_insert(table, const_cast<char*>("account"), account.data());
    }
    ~Attributes() { g_hash_table_unref(table); }

    QByteArray service;
    QByteArray account;
    GHashTable* table;
};

bool isMissingService(const GError* error)
{
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_DISCONNECTED:
            return true;
        default:
            return false;
        }
    }
    return error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CLOSED;
}

qint32 statusOf(const GError* error)
{
    if (error->domain == SECRET_ERROR) {
        if (error->code == SECRET_ERROR_IS_LOCKED) {
            return SecureStore::interactionNotAllowed;
        }
        if (error->code == SECRET_ERROR_NO_SUCH_OBJECT) {
            return SecureStore::itemNotFound;
        }
    }
    return isMissingService(error) ? SecureStore::notAvailable : SecureStore::failure;
}

// The Secret Service's own error that libsecret leaves unnamed; GDBus gives
// it this domain once it is registered.
constexpr int noSession = 0;

GQuark secretServiceErrors()
{
    static const GDBusErrorEntry entries[] = {{noSession, "org.freedesktop.Secret.Error.NoSession"}};
    static gsize quark = 0;
    g_dbus_error_register_error_domain("vt-secret-service-error-quark", &quark, entries, G_N_ELEMENTS(entries));
    return GQuark(quark);
}

// A call's status, and whether its failure showed that libsecret's cached
// connection still points at a Secret Service that has gone away.
struct Attempt {
    qint32 status = SecureStore::failure;
    bool stale = false;
};

// libsecret drops its cached service when it sees the name's owner go, but
// it watches from the main context of the thread that first connected; our
// calls come from a worker thread whose context never runs, so after the
// daemon restarts the cache keeps the old owner and the old session.
bool isStale(const GError* error)
{
    if (isMissingService(error)) {
        return true;
    }
    if (error->domain == G_DBUS_ERROR
        && (error->code == G_DBUS_ERROR_NO_REPLY || error->code == G_DBUS_ERROR_UNKNOWN_OBJECT)) {
        return true;
    }
    // The new daemon does not know the session the old one opened.
    return error->domain == secretServiceErrors() && error->code == noSession;
}

Attempt attemptOf(const GError* error)
{
    return {statusOf(error), isStale(error)};
}

// The service with a session open, or the status of why there is none. Any
// failure to reach it (no session bus, nobody owning the name) means there
// is no Secret Service.
std::unique_ptr<SecretService, ObjectDeleter> connect(qint32& status)
{
    GError* raw = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
    ErrorPtr error(raw);
    if (!service) {
        status = SecureStore::notAvailable;
        return nullptr;
    }
    status = SecureStore::success;
    return std::unique_ptr<SecretService, ObjectDeleter>(service);
}

// Runs `call` against the service; when its failure shows a stale
// connection, drops libsecret's cached one and runs it once more on a fresh
// connection. The second run asks nothing more of the user than the first.
qint32 withService(const std::function<Attempt(SecretService*)>& call)
{
    secretServiceErrors();
    for (int run = 0;; ++run) {
        qint32 status = SecureStore::failure;
        Attempt attempt;
        {
            const auto service = connect(status);
            if (!service) {
                return status;
            }
            attempt = call(service.get());
        }
        if (!attempt.stale || run > 0) {
            return attempt.status;
        }
        secret_service_disconnect();
    }
}

// Every matching item; with `unlock` the store may ask the user to unlock
// them (only writes do that).
Attempt search(SecretService* service, const SecureItemQuery& query, SecretSearchFlags flags, ItemList& out)
{
    Attributes attributes(query);
    GError* raw = nullptr;
    out.items = secret_service_search_sync(service, schema(), attributes.table,
                                           SecretSearchFlags(flags | SECRET_SEARCH_ALL), nullptr, &raw);
    ErrorPtr error(raw);
    if (error) {
        return attemptOf(error.get());
    }
    return {out.items ? SecureStore::success : SecureStore::itemNotFound};
}

// Does `change` to every matching item, unlocking them if need be (only
// writes do that); the first failure ends it.
Attempt eachItem(SecretService* service, const SecureItemQuery& query,
                 const std::function<gboolean(SecretItem*, GError**)>& change)
{
    ItemList found;
    const Attempt searched = search(service, query, SECRET_SEARCH_UNLOCK, found);
    if (searched.status != SecureStore::success) {
        return searched;
    }
    for (GList* node = found.items; node; node = node->next) {
        GError* raw = nullptr;
        change(static_cast<SecretItem*>(node->data), &raw);
        ErrorPtr error(raw);
        if (error) {
            return attemptOf(error.get());
        }
    }
    return {SecureStore::success};
}

struct ValueDeleter {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

std::unique_ptr<SecretValue, ValueDeleter> valueOf(const QByteArray& data)
{
    return std::unique_ptr<SecretValue, ValueDeleter>(
        secret_value_new(data.constData(), gssize(data.size()), "application/octet-stream"));
}

} // namespace

SecureStore::Lookup SecretServiceStore::copyMatching(const SecureItemQuery& query)
{
    QMutexLocker lock(&libsecretLock());
    Lookup result;
    result.status = withService([&](SecretService* service) -> Attempt {
        ItemList found;
        // No SECRET_SEARCH_UNLOCK: a locked item stays locked and yields nothing.
        const Attempt searched = search(service, query, SECRET_SEARCH_LOAD_SECRETS, found);
        if (searched.status != success) {
            return searched;
        }
        for (GList* node = found.items; node; node = node->next) {
            auto* item = static_cast<SecretItem*>(node->data);
            if (secret_item_get_locked(item)) {
                continue;
            }
            SecretValue* value = secret_item_get_secret(item);
            if (!value) {
                return {failure};
            }
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            result.data = QByteArray(bytes, qsizetype(length));
            secret_value_unref(value);
            return {success};
        }
        return {interactionNotAllowed};
    });
    return result;
}

qint32 SecretServiceStore::update(const SecureItemQuery& query, const QByteArray& data)
{
    QMutexLocker lock(&libsecretLock());
    const auto value = valueOf(data);
    return withService([&](SecretService* service) {
        return eachItem(service, query, [&value](SecretItem* item, GError** error) {
            return secret_item_set_secret_sync(item, value.get(), nullptr, error);
        });
    });
}

qint32 SecretServiceStore::add(const SecureItemQuery& query, const QByteArray& data, const QString& label)
{
    QMutexLocker lock(&libsecretLock());
    Attributes attributes(query);
    const auto value = valueOf(data);
    const QByteArray labelText = label.toUtf8();
    return withService([&](SecretService* service) -> Attempt {
        GError* raw = nullptr;
        const gboolean stored =
            secret_service_store_sync(service, schema(), attributes.table, SECRET_COLLECTION_DEFAULT,
                                      labelText.constData(), value.get(), nullptr, &raw);
        ErrorPtr error(raw);
        if (error) {
            return attemptOf(error.get());
        }
        return {stored ? success : failure};
    });
}

qint32 SecretServiceStore::remove(const SecureItemQuery& query)
{
    QMutexLocker lock(&libsecretLock());
    return withService([&](SecretService* service) {
        return eachItem(service, query,
                        [](SecretItem* item, GError** error) { return secret_item_delete_sync(item, nullptr, error); });
    });
}

SecureStore& SecureStore::system()
{
    static SecretServiceStore store;
    return store;
}

} // namespace vt

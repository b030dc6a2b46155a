#include "platform/linux/secret/LibsecretSecretStore.h"

#include "platform/linux/secret/SecretStatusFromGError.h"

#include <QStringDecoder>

#include <libsecret/secret.h>

using namespace Qt::StringLiterals;

namespace {

// Items are matched by their attributes alone, not by the schema's name, so an
// item that another tool stored with the same service and account is found too
// (`secret-tool store --label=... service com.tamso.rorev account soniox.masterKey`
// is how a vendor master key gets in).
const SecretSchema kSchema = [] {
    SecretSchema schema {};
    schema.name = "com.tamso.rorev.Secret";
    schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
}();

// The attributes that address one item, as libsecret takes them.
class ItemAttributes
{
public:
    ItemAttributes(const QString& service, const QString& account)
        : m_service(service.toUtf8())
        , m_account(account.toUtf8())
        , m_table(g_hash_table_new(g_str_hash, g_str_equal))
    {
        g_hash_table_insert(m_table, const_cast<char*>("service"), m_service.data());
        g_hash_table_insert(m_table, const_cast<char*>("account"), m_account.data());
    }
    ~ItemAttributes() { g_hash_table_unref(m_table); }
    ItemAttributes(const ItemAttributes&) = delete;
    ItemAttributes& operator=(const ItemAttributes&) = delete;

    GHashTable* table() const { return m_table; }

private:
    QByteArray m_service;
    QByteArray m_account;
    GHashTable* m_table;
};

struct Presence
{
    SecretStatus status;
    bool locked = false;
};

// Searches without unlocking, so the user is never asked. The search runs on a
// main context of our own, which is drained once the items it made are freed:
// their D-Bus proxies finish tearing down in the context they were made in,
// which the synchronous call's private context would never run again.
Presence searchWithoutUnlocking(const ItemAttributes& attributes)
{
    struct Search
    {
        GList* items = nullptr;
        GError* error = nullptr;
        bool done = false;
    } search;

    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    secret_password_searchv(
        &kSchema, attributes.table(), SECRET_SEARCH_NONE, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto* search = static_cast<Search*>(data);
            search->items = secret_password_search_finish(result, &search->error);
            search->done = true;
        },
        &search);
    while (!search.done)
        g_main_context_iteration(context, TRUE);

    bool locked = false;
    for (GList* entry = search.items; entry; entry = entry->next) {
        if (SECRET_IS_ITEM(entry->data) && secret_item_get_locked(SECRET_ITEM(entry->data)))
            locked = true;
    }
    const bool found = search.items;
    g_list_free_full(search.items, g_object_unref);
    while (g_main_context_iteration(context, FALSE)) { }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);

    if (search.error) {
        const SecretStatus status = secretStatusFromGError(search.error);
        g_error_free(search.error);
        return {status};
    }
    if (!found)
        return {{SecretStatus::ItemNotFound, {}}};
    return {{}, locked};
}

// libsecret answers alike when there is no item and when the user refused to
// unlock it: only the first is "no item".
SecretStatus whyNothing(const ItemAttributes& attributes)
{
    const Presence presence = searchWithoutUnlocking(attributes);
    if (!presence.status.isSuccess())
        return presence.status;
    return {presence.locked ? SecretStatus::InteractionNotAllowed : SecretStatus::ItemNotFound, {}};
}

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder(bytes);
    return !decoder.hasError();
}

} // namespace

LibsecretSecretStore::LibsecretSecretStore(QString service)
    : m_service(std::move(service))
{
}

// The default collection replaces an item with equal attributes in the same
// call, so a failed store leaves the old secret in place.
SecretStatus LibsecretSecretStore::store(const QString& account, const QByteArray& secret)
{
    const ItemAttributes attributes(m_service, account);
    const QByteArray label = u"%1 (%2)"_s.arg(m_service, account).toUtf8();
    const char* contentType = isUtf8(secret) ? "text/plain" : "application/octet-stream";
    g_autoptr(SecretValue) value = secret_value_new(secret.constData(), secret.size(), contentType);
    g_autoptr(GError) error = nullptr;
    const gboolean stored = secret_password_storev_binary_sync(&kSchema, attributes.table(), SECRET_COLLECTION_DEFAULT,
                                                               label.constData(), value, nullptr, &error);
    if (error)
        return secretStatusFromGError(error);
    if (!stored)
        return {SecretStatus::InternalComponent, {}};
    return {};
}

SecretLookup LibsecretSecretStore::lookup(const QString& account)
{
    const ItemAttributes attributes(m_service, account);
    g_autoptr(GError) error = nullptr;
    g_autoptr(SecretValue) value = secret_password_lookupv_binary_sync(&kSchema, attributes.table(), nullptr, &error);
    if (error)
        return {secretStatusFromGError(error), {}};
    if (value) {
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        return {{}, QByteArray(bytes, qsizetype(length))};
    }
    return {whyNothing(attributes), {}};
}

SecretStatus LibsecretSecretStore::contains(const QString& account)
{
    return searchWithoutUnlocking(ItemAttributes(m_service, account)).status;
}

SecretStatus LibsecretSecretStore::remove(const QString& account)
{
    const ItemAttributes attributes(m_service, account);
    g_autoptr(GError) error = nullptr;
    const gboolean removed = secret_password_clearv_sync(&kSchema, attributes.table(), nullptr, &error);
    if (error)
        return secretStatusFromGError(error);
    return removed ? SecretStatus {} : whyNothing(attributes);
}

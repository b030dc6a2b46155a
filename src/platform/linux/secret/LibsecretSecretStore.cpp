#include "platform/linux/secret/LibsecretSecretStore.h"

#include "platform/linux/secret/SecretStatusFromGError.h"

#include <QFuture>
#include <QPromise>
#include <QStringDecoder>
#include <qcoro/qcorofuture.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <libsecret/secret.h>
#include <memory>
#include <mutex>
#include <thread>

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

// What the store does on its worker.

const SecretStatus kCanceled {SecretStatus::UserCanceled, {}};

// The default collection replaces an item with equal attributes in the same
// call, so a failed store leaves the old secret in place.
SecretStatus storeNow(const QString& service, const QString& account, const QByteArray& secret)
{
    const ItemAttributes attributes(service, account);
    const QByteArray label = u"%1 (%2)"_s.arg(service, account).toUtf8();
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

SecretLookup lookupNow(const QString& service, const QString& account)
{
    const ItemAttributes attributes(service, account);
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

SecretStatus removeNow(const QString& service, const QString& account)
{
    const ItemAttributes attributes(service, account);
    g_autoptr(GError) error = nullptr;
    const gboolean removed = secret_password_clearv_sync(&kSchema, attributes.table(), nullptr, &error);
    if (error)
        return secretStatusFromGError(error);
    return removed ? SecretStatus {} : whyNothing(attributes);
}

// One job: the operation, and its answer, given once, either by the operation
// or, when the store goes first, as cancelled.
struct Job
{
    std::function<void()> run;
    std::function<void()> cancel;
};

} // namespace

class LibsecretSecretStore::Worker
{
public:
    Worker()
        : m_thread([this] { work(); })
    {
    }

    void post(Job job)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

    // Answers what is not done yet, then ends the thread: joined when it is free
    // within a moment, else left to end by itself once its call returns.
    static void stop(std::shared_ptr<Worker> worker)
    {
        std::deque<Job> unstarted;
        std::function<void()> cancelRunning;
        {
            const std::lock_guard lock(worker->m_mutex);
            worker->m_stopping = true;
            unstarted.swap(worker->m_jobs);
            cancelRunning = worker->m_cancelRunning;
        }
        worker->m_wake.notify_one();
        for (Job& job : unstarted)
            job.cancel();
        if (cancelRunning)
            cancelRunning();

        std::unique_lock lock(worker->m_mutex);
        if (worker->m_ended.wait_for(lock, std::chrono::milliseconds(500), [&worker] { return worker->m_finished; })) {
            lock.unlock();
            worker->m_thread.join();
        } else {
            // The thread keeps its worker alive until its call returns.
            worker->m_self = worker;
            worker->m_thread.detach();
        }
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                break;
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_cancelRunning = job.cancel;
            lock.unlock();
            job.run();
            lock.lock();
            m_cancelRunning = {};
        }
        m_finished = true;
        std::shared_ptr<Worker> self = std::move(m_self);
        lock.unlock();
        m_ended.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_ended;
    std::deque<Job> m_jobs;
    std::function<void()> m_cancelRunning;
    bool m_stopping = false;
    bool m_finished = false;
    std::shared_ptr<Worker> m_self;
    std::thread m_thread;
};

namespace {

// The answer of one job, given at most once, from whichever side comes first.
template<typename Result>
class Answer
{
public:
    Answer() { m_promise.start(); }

    QFuture<Result> future() { return m_promise.future(); }
    void give(Result result)
    {
        if (m_given.exchange(true))
            return;
        m_promise.addResult(std::move(result));
        m_promise.finish();
    }

private:
    QPromise<Result> m_promise;
    std::atomic_bool m_given = false;
};

template<typename Result>
Result canceled()
{
    if constexpr (std::is_same_v<Result, SecretLookup>)
        return SecretLookup {kCanceled, {}};
    else
        return kCanceled;
}

} // namespace

LibsecretSecretStore::LibsecretSecretStore(QString service)
    : m_service(std::move(service))
    , m_worker(std::make_shared<Worker>())
{
}

LibsecretSecretStore::~LibsecretSecretStore()
{
    Worker::stop(std::move(m_worker));
}

template<typename Result>
QCoro::Task<Result> LibsecretSecretStore::onWorker(std::function<Result()> operation)
{
    auto answer = std::make_shared<Answer<Result>>();
    QFuture<Result> future = answer->future();
    m_worker->post(Job {
        .run = [answer, operation = std::move(operation)] { answer->give(operation()); },
        .cancel = [answer] { answer->give(canceled<Result>()); },
    });
    // Nothing of the store is touched once the answer is in: it may be gone.
    co_return co_await future;
}

QCoro::Task<SecretStatus> LibsecretSecretStore::store(QString account, QByteArray secret)
{
    return onWorker<SecretStatus>([service = m_service, account = std::move(account), secret = std::move(secret)] {
        return storeNow(service, account, secret);
    });
}

QCoro::Task<SecretLookup> LibsecretSecretStore::lookup(QString account)
{
    return onWorker<SecretLookup>(
        [service = m_service, account = std::move(account)] { return lookupNow(service, account); });
}

QCoro::Task<SecretStatus> LibsecretSecretStore::contains(QString account)
{
    return onWorker<SecretStatus>([service = m_service, account = std::move(account)] {
        return searchWithoutUnlocking(ItemAttributes(service, account)).status;
    });
}

QCoro::Task<SecretStatus> LibsecretSecretStore::remove(QString account)
{
    return onWorker<SecretStatus>(
        [service = m_service, account = std::move(account)] { return removeNow(service, account); });
}

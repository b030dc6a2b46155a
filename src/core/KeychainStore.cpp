/*
 * Passes each request on to the SecretStore and turns its answers into the application's own
 * types. get() is built on lookup() and drops the reason for a missing text, while set() is the
 * one operation that turns a failed status into an exception.
 */
#include "core/KeychainStore.h"

#include "platform/SecretStore.h"

const QString KeychainStore::serviceName = QStringLiteral("com.tamso.rorev");

// Each operation reads the store only before its first wait, so one that ends
// after the keychain store is gone touches nothing of it.

KeychainStore::KeychainStore(SecretStore& secrets)
    : m_secrets(secrets)
{
}

QCoro::Task<bool> KeychainStore::contains(QString account) const
{
    const SecretStatus status = co_await m_secrets.contains(std::move(account));
    co_return status.isSuccess();
}

QCoro::Task<std::optional<QString>> KeychainStore::get(QString account) const
{
    const KeychainLookup answer = co_await lookup(std::move(account));
    co_return answer.text();
}

QCoro::Task<KeychainLookup> KeychainStore::lookup(QString account) const
{
    SecretLookup answer = co_await m_secrets.lookup(std::move(account));
    if (answer.isFound())
        co_return KeychainLookup::found(std::move(answer.secret));
    if (answer.isNotFound())
        co_return KeychainLookup::notFound();
    // What is neither found nor missing ends up here, so the status is kept for the caller.
    co_return KeychainLookup::failed(KeychainError(answer.status));
}

QCoro::Task<> KeychainStore::set(QString value, QString account)
{
    // KeychainLookup::text() decodes the same UTF-8, so a stored text reads back through get().
    const SecretStatus status = co_await m_secrets.store(std::move(account), value.toUtf8());
    if (!status.isSuccess())
        throw KeychainError(status);
}

QCoro::Task<> KeychainStore::remove(QString account)
{
    // The result is not looked at, so the caller gets no sign of a failure.
    co_await m_secrets.remove(std::move(account));
}

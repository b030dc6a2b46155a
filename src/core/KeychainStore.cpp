#include "core/KeychainStore.h"

#include "platform/SecretStore.h"

const QString KeychainStore::serviceName = QStringLiteral("com.tamso.rorev");

KeychainStore::KeychainStore(SecretStore& secrets)
    : m_secrets(secrets)
{
}

bool KeychainStore::contains(const QString& account) const
{
    return m_secrets.contains(account).isSuccess();
}

std::optional<QString> KeychainStore::get(const QString& account) const
{
    return lookup(account).text();
}

KeychainLookup KeychainStore::lookup(const QString& account) const
{
    SecretLookup answer = m_secrets.lookup(account);
    if (answer.isFound())
        return KeychainLookup::found(std::move(answer.secret));
    if (answer.isNotFound())
        return KeychainLookup::notFound();
    return KeychainLookup::failed(KeychainError(answer.status));
}

void KeychainStore::set(const QString& value, const QString& account)
{
    const SecretStatus status = m_secrets.store(account, value.toUtf8());
    if (!status.isSuccess())
        throw KeychainError(status);
}

void KeychainStore::remove(const QString& account)
{
    m_secrets.remove(account);
}

#include "platform/fake/FakeSecretStore.h"

namespace {

const SecretStatus kNotFound {SecretStatus::ItemNotFound, {}};

} // namespace

SecretStatus FakeSecretStore::store(const QString& account, const QByteArray& secret)
{
    if (const auto failure = failureFor(Operation::Store))
        return *failure;
    m_items.insert(account, secret);
    return {};
}

SecretLookup FakeSecretStore::lookup(const QString& account)
{
    if (const auto failure = failureFor(Operation::Lookup))
        return {*failure, {}};
    const auto found = m_items.constFind(account);
    if (found == m_items.cend())
        return {kNotFound, {}};
    return {{}, *found};
}

SecretStatus FakeSecretStore::contains(const QString& account)
{
    if (const auto failure = failureFor(Operation::Contains))
        return *failure;
    return m_items.contains(account) ? SecretStatus {} : kNotFound;
}

SecretStatus FakeSecretStore::remove(const QString& account)
{
    if (const auto failure = failureFor(Operation::Remove))
        return *failure;
    return m_items.remove(account) ? SecretStatus {} : kNotFound;
}

void FakeSecretStore::failWith(Operation operation, SecretStatus status)
{
    m_failures.insert(operation, std::move(status));
}

void FakeSecretStore::clearFailure(Operation operation)
{
    m_failures.remove(operation);
}

std::optional<QByteArray> FakeSecretStore::item(const QString& account) const
{
    const auto found = m_items.constFind(account);
    if (found == m_items.cend())
        return std::nullopt;
    return *found;
}

std::optional<SecretStatus> FakeSecretStore::failureFor(Operation operation) const
{
    const auto found = m_failures.constFind(operation);
    if (found == m_failures.cend())
        return std::nullopt;
    return *found;
}

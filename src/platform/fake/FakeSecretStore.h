#pragma once

#include "platform/SecretStore.h"

#include <QHash>
#include <QString>

#include <optional>

// A secret store in memory. Tests seed it with any bytes (text or not) and make
// each operation fail with a status of their choosing. Like the real store, a
// store replaces an item in one step and a failed store changes nothing.
class FakeSecretStore final : public SecretStore
{
public:
    enum class Operation { Store, Lookup, Contains, Remove };

    SecretStatus store(const QString& account, const QByteArray& secret) override;
    SecretLookup lookup(const QString& account) override;
    SecretStatus contains(const QString& account) override;
    SecretStatus remove(const QString& account) override;

    // Every later call of the operation fails with this status until cleared.
    void failWith(Operation operation, SecretStatus status);
    void clearFailure(Operation operation);

    // Puts bytes in place directly, as another program could.
    void seed(const QString& account, const QByteArray& secret) { m_items.insert(account, secret); }
    std::optional<QByteArray> item(const QString& account) const;
    qsizetype itemCount() const { return m_items.size(); }

private:
    std::optional<SecretStatus> failureFor(Operation operation) const;

    QHash<QString, QByteArray> m_items;
    QHash<Operation, SecretStatus> m_failures;
};

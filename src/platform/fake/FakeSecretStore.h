#pragma once

#include "platform/SecretStore.h"

#include <QHash>
#include <QString>

#include <coroutine>
#include <optional>
#include <vector>

// A secret store in memory. Tests seed it with any bytes (text or not) and make
// each operation fail with a status of their choosing. Like the real store, a
// store replaces an item in one step and a failed store changes nothing.
//
// Answers at once; while held, every operation waits for release(), as one
// waits for the user to answer an unlock prompt, and then answers from the
// items as they are at that moment.
class FakeSecretStore final : public SecretStore
{
public:
    enum class Operation { Store, Lookup, Contains, Remove };

    FakeSecretStore() = default;
    ~FakeSecretStore() override;
    FakeSecretStore(const FakeSecretStore&) = delete;
    FakeSecretStore& operator=(const FakeSecretStore&) = delete;

    QCoro::Task<SecretStatus> store(QString account, QByteArray secret) override;
    QCoro::Task<SecretLookup> lookup(QString account) override;
    QCoro::Task<SecretStatus> contains(QString account) override;
    QCoro::Task<SecretStatus> remove(QString account) override;

    // Every later call of the operation fails with this status until cleared.
    void failWith(Operation operation, SecretStatus status);
    void clearFailure(Operation operation);

    // Puts bytes in place directly, as another program could.
    void seed(const QString& account, const QByteArray& secret) { m_items.insert(account, secret); }
    std::optional<QByteArray> item(const QString& account) const;
    qsizetype itemCount() const { return m_items.size(); }
    // How many times the operation was asked.
    int calls(Operation operation) const { return m_calls.value(operation); }

    void hold() { m_held = true; }
    // Lets every waiting operation answer, in the order asked, and stops holding.
    void release();
    int waitingCount() const { return int(m_waiting.size()); }

private:
    struct Answer
    {
        FakeSecretStore* secrets;
        bool await_ready() const noexcept { return !secrets->m_held; }
        void await_suspend(std::coroutine_handle<> caller) { secrets->m_waiting.push_back(caller); }
        void await_resume() const noexcept { }
    };

    Answer answer(Operation operation);
    std::optional<SecretStatus> failureFor(Operation operation) const;

    QHash<QString, QByteArray> m_items;
    QHash<Operation, SecretStatus> m_failures;
    QHash<Operation, int> m_calls;
    bool m_held = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};

/*
 * Every operation is a coroutine that passes one shared gate before it does anything else:
 * answer() counts the call and returns an awaiter that either lets it run on or parks its handle
 * in m_waiting while the store is held. Past the gate, the operation looks first for a set failure
 * and then at the items, so a failure or item changed during the wait shapes the answer. release()
 * opens the gate and resumes the parked callers in order.
 */
#include "platform/fake/FakeSecretStore.h"

#include <QtGlobal>

#include <utility>

namespace {

const SecretStatus kNotFound {SecretStatus::ItemNotFound, {}};

} // namespace

FakeSecretStore::~FakeSecretStore()
{
    // A caller still waiting would never be resumed: its frame would leak.
    Q_ASSERT_X(m_waiting.empty(), "FakeSecretStore", "destroyed while operations are still held");
}

void FakeSecretStore::release()
{
    m_held = false;
    // The list is moved out before the loop because a resumed caller may call hold() and wait
    // again, which would grow the vector being walked. Such a caller lands in the fresh list and
    // stays there until the next release().
    for (std::coroutine_handle<> caller : std::exchange(m_waiting, {}))
        caller.resume();
}

FakeSecretStore::Answer FakeSecretStore::answer(Operation operation)
{
    // Counted before the wait, so held and failing calls count too.
    ++m_calls[operation];
    return Answer {this};
}

QCoro::Task<SecretStatus> FakeSecretStore::store(QString account, QByteArray secret)
{
    co_await answer(Operation::Store);
    // Checked before the insert, so a failed store leaves the earlier item in place.
    if (const auto failure = failureFor(Operation::Store))
        co_return *failure;
    m_items.insert(account, secret);
    co_return SecretStatus {};
}

QCoro::Task<SecretLookup> FakeSecretStore::lookup(QString account)
{
    co_await answer(Operation::Lookup);
    if (const auto failure = failureFor(Operation::Lookup))
        co_return SecretLookup {*failure, {}};
    const auto found = m_items.constFind(account);
    // Only a missing key is kNotFound; an item seeded with no bytes is still found.
    if (found == m_items.cend())
        co_return SecretLookup {kNotFound, {}};
    co_return SecretLookup {{}, *found};
}

QCoro::Task<SecretStatus> FakeSecretStore::contains(QString account)
{
    co_await answer(Operation::Contains);
    if (const auto failure = failureFor(Operation::Contains))
        co_return *failure;
    co_return m_items.contains(account) ? SecretStatus {} : kNotFound;
}

QCoro::Task<SecretStatus> FakeSecretStore::remove(QString account)
{
    co_await answer(Operation::Remove);
    if (const auto failure = failureFor(Operation::Remove))
        co_return *failure;
    // Removing the same account twice succeeds once, then reports kNotFound.
    co_return m_items.remove(account) ? SecretStatus {} : kNotFound;
}

void FakeSecretStore::failWith(Operation operation, SecretStatus status)
{
    m_failures.insert(operation, std::move(status));
}

void FakeSecretStore::clearFailure(Operation operation)
{
    m_failures.remove(operation);
}

// Reads the items directly: it is not counted, held or made to fail.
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

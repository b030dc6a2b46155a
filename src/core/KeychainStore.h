#pragma once

#include "core/KeychainLookup.h"
#include "platform/SharedInstance.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class SecretStore;

// The application's secrets in the user's keychain, one item per account (see
// KeychainAccount) under the application's service name. Reading answers "no
// item" for failures too, except through lookup(), which tells them apart.
//
// Every operation is awaited and never holds up the main thread: the keychain
// may be waiting for the user to unlock it. Operations end in the order they
// were asked.
class KeychainStore : public SharedInstance<KeychainStore>
{
public:
    // The service name every item of the application carries.
    static const QString serviceName;

    explicit KeychainStore(SecretStore& secrets);

    // Whether an item exists; false when the keychain cannot tell. Never asks
    // the user to unlock anything.
    QCoro::Task<bool> contains(QString account) const;
    // The item's text; nothing when there is no item, it is not UTF-8 text, or
    // the keychain failed.
    QCoro::Task<std::optional<QString>> get(QString account) const;
    // Found, not found, or failed with the keychain's status.
    QCoro::Task<KeychainLookup> lookup(QString account) const;
    // Stores the text's UTF-8 bytes, replacing any item of the account in one
    // step; on failure the old item is kept and KeychainError is thrown.
    QCoro::Task<> set(QString value, QString account);
    // Deletes the item; a missing item or a failure is not reported.
    QCoro::Task<> remove(QString account);

private:
    SecretStore& m_secrets;
};

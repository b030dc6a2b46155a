#pragma once

#include "core/KeychainLookup.h"
#include "platform/SharedInstance.h"

#include <QString>

#include <optional>

class SecretStore;

// The application's secrets in the user's keychain, one item per account (see
// KeychainAccount) under the application's service name. Reading answers "no
// item" for failures too, except through lookup(), which tells them apart.
class KeychainStore : public SharedInstance<KeychainStore>
{
public:
    // The service name every item of the application carries.
    static const QString serviceName;

    explicit KeychainStore(SecretStore& secrets);

    // Whether an item exists; false when the keychain cannot tell. Never asks
    // the user to unlock anything.
    bool contains(const QString& account) const;
    // The item's text; nothing when there is no item, it is not UTF-8 text, or
    // the keychain failed.
    std::optional<QString> get(const QString& account) const;
    // Found, not found, or failed with the keychain's status.
    KeychainLookup lookup(const QString& account) const;
    // Stores the text's UTF-8 bytes, replacing any item of the account in one
    // step; on failure the old item is kept and KeychainError is thrown.
    void set(const QString& value, const QString& account);
    // Deletes the item; a missing item or a failure is not reported.
    void remove(const QString& account);

private:
    SecretStore& m_secrets;
};

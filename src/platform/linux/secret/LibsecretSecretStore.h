#pragma once

#include "platform/SecretStore.h"

// Secrets kept by the desktop's Secret Service (GNOME Keyring, KWallet) through
// libsecret: one item per account in the default collection, found by its
// "service" and "account" attributes.
//
// The Secret Service has no per-item counterpart of "accessible after the first
// unlock, on this device only": an item is readable whenever its collection is
// unlocked, which the desktop does at login, and it stays on this machine unless
// the user copies the keyring.
class LibsecretSecretStore final : public SecretStore
{
public:
    explicit LibsecretSecretStore(QString service);

    SecretStatus store(const QString& account, const QByteArray& secret) override;
    // Lookup and remove may ask the user to unlock the keyring. An item that
    // stays locked is a failure (InteractionNotAllowed), not a missing item.
    SecretLookup lookup(const QString& account) override;
    SecretStatus contains(const QString& account) override;
    SecretStatus remove(const QString& account) override;

    const QString& service() const { return m_service; }

private:
    QString m_service;
};

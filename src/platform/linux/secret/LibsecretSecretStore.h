#pragma once

#include "platform/SecretStore.h"

#include <functional>
#include <memory>

// Secrets kept by the desktop's Secret Service (GNOME Keyring, KWallet) through
// libsecret: one item per account in the default collection, found by its
// "service" and "account" attributes.
//
// The Secret Service has no per-item counterpart of "accessible after the first
// unlock, on this device only": an item is readable whenever its collection is
// unlocked, which the desktop does at login, and it stays on this machine unless
// the user copies the keyring.
//
// The calls run one at a time, in order, on a thread of the store's own: an
// unlock prompt may stay open for as long as the user leaves it. Destroying the
// store answers every call not yet done with UserCanceled at once; a call held
// by an open prompt is left to end on its thread (libsecret cannot cancel one
// reliably), which nothing waits for.
class LibsecretSecretStore final : public SecretStore
{
public:
    explicit LibsecretSecretStore(QString service);
    ~LibsecretSecretStore() override;
    LibsecretSecretStore(const LibsecretSecretStore&) = delete;
    LibsecretSecretStore& operator=(const LibsecretSecretStore&) = delete;

    QCoro::Task<SecretStatus> store(QString account, QByteArray secret) override;
    // Lookup and remove may ask the user to unlock the keyring. An item that
    // stays locked is a failure (InteractionNotAllowed), not a missing item.
    QCoro::Task<SecretLookup> lookup(QString account) override;
    QCoro::Task<SecretStatus> contains(QString account) override;
    QCoro::Task<SecretStatus> remove(QString account) override;

    const QString& service() const { return m_service; }

private:
    class Worker;

    template<typename Result>
    QCoro::Task<Result> onWorker(std::function<Result()> operation);

    QString m_service;
    std::shared_ptr<Worker> m_worker;
};

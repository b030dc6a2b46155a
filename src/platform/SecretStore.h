#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

// The answer of one secret-store operation. The codes keep the keychain's own
// numbers, which the app's error texts show, whatever backend produced them.
struct SecretStatus
{
    enum Code : qint32 {
        Success = 0,
        UserCanceled = -128,
        InternalComponent = -2070,
        NotAvailable = -25291,
        ItemNotFound = -25300,
        InteractionNotAllowed = -25308,
    };

    qint32 code = Success;
    // The system's own words for a failure; empty when it gave none.
    QString message;

    bool isSuccess() const { return code == Success; }

    friend bool operator==(const SecretStatus&, const SecretStatus&) = default;
};

// What a lookup found: the secret (status Success), no item (ItemNotFound), or a
// failure, which callers must not take for an empty store.
struct SecretLookup
{
    SecretStatus status;
    // The item's bytes; empty unless found.
    QByteArray secret;

    bool isFound() const { return status.code == SecretStatus::Success; }
    bool isNotFound() const { return status.code == SecretStatus::ItemNotFound; }
    bool isFailed() const { return !isFound() && !isNotFound(); }
};

// The user's store of small secrets (passwords, tokens). Every item of one store
// belongs to the same service; the account names the item within it. Values are
// bytes: callers that keep text decide how to read them.
//
// Every operation is asynchronous: the store may have to ask the user (to unlock
// a keyring), which can take as long as the user does, so no caller's thread is
// ever held up. Called on the main thread, which the answers come back to, in
// the order the operations were asked.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    // Stores the secret under the account, replacing an existing item in the same
    // step: when this fails, the old item is still there and unchanged.
    virtual QCoro::Task<SecretStatus> store(QString account, QByteArray secret) = 0;
    virtual QCoro::Task<SecretLookup> lookup(QString account) = 0;
    // Success when an item exists, ItemNotFound when none does. Never unlocks
    // anything, so it never asks the user.
    virtual QCoro::Task<SecretStatus> contains(QString account) = 0;
    // Success when an item was deleted, ItemNotFound when there was none.
    virtual QCoro::Task<SecretStatus> remove(QString account) = 0;
};

#pragma once

#include <QString>

class KeychainStore;

// The installation's identifier: a UUID in its canonical 36-character form, in
// lower case, kept in the keychain item "voice.installationId". A token request
// carries it while no account is linked.
class TamsoInstallationIdentity
{
public:
    TamsoInstallationIdentity() = delete;

    // The identifier from the application's keychain store.
    static QString identifier();
    // The stored identifier (a legacy one is moved over once), else a new one.
    // A new one is stored only when the keychain definitely holds no usable
    // identifier; while the keychain fails, each call returns a fresh one and
    // changes nothing, so a stored identifier is never lost to a passing failure.
    static QString identifier(KeychainStore& keychain);
};

#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class KeychainStore;
class SettingsStore;
class TamsoInstallationIdentity;

// What minting a speech credential reads from the user's settings, keychain and
// installation, each at the moment it is needed. The composition root wires
// these to the settings store, the keychain store and the installation
// identity; tests give plain values.
struct SpeechCredentialSources
{
    // The setting "soniox.region".
    std::function<QString()> region;
    // The setting "soniox.tokenEndpoint" as stored; the configuration's default
    // endpoint stands in while it is empty.
    std::function<QString()> storedTokenEndpoint;
    // The keychain's account token and vendor master key; absent when the item
    // is missing or cannot be read. Awaited: the keychain may first have to be
    // unlocked by the user.
    std::function<QCoro::Task<std::optional<QString>>()> accountToken;
    std::function<QCoro::Task<std::optional<QString>>()> masterKey;
    // The installation's identifier, a lower-case UUID.
    std::function<QCoro::Task<QString>()> installationIdentifier;
    // Records that the one try-out without an account has been used (the
    // setting "voice.firstTrialUsed"). Called on the main thread.
    std::function<void()> markFirstTrialUsed;

    // The app's own: the settings store, the keychain and the installation
    // identity, each of which must outlive every mint.
    static SpeechCredentialSources fromStores(SettingsStore& settings, KeychainStore& keychain,
                                              TamsoInstallationIdentity& installation);
};

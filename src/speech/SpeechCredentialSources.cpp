/*
 * Binds the credential lookups to the settings, the keychain and the installation identity as
 * callables, so each value is fetched when its callable runs, not when the bundle is built.
 */
#include "speech/SpeechCredentialSources.h"

#include "core/KeychainAccount.h"
#include "core/KeychainStore.h"
#include "core/SettingsStore.h"
#include "core/TamsoInstallationIdentity.h"

SpeechCredentialSources SpeechCredentialSources::fromStores(SettingsStore& settings, KeychainStore& keychain,
                                                            TamsoInstallationIdentity& installation)
{
    // The lambdas capture references: all three stores must outlive the returned object and every
    // copy of it.
    return {
        .region = [&settings] { return settings.region(); },
        .storedTokenEndpoint = [&settings] { return settings.tokenEndpoint(); },
        .accountToken = [&keychain] { return keychain.get(KeychainAccount::endpointToken); },
        .masterKey = [&keychain] { return keychain.get(KeychainAccount::sonioxMasterKey); },
        .installationIdentifier = [&installation] { return installation.identifier(); },
        .markFirstTrialUsed = [&settings] { settings.setFirstTrialUsed(true); },
    };
}

#pragma once

#include "core/SettingsStore.h"
#include "speech/SpeechCredentialSources.h"

#include <QString>

// Speech credentials as a signed-in user's: the region and token endpoint the
// settings hold, `accountToken` as the account's token, no master key, one
// installation.
inline SpeechCredentialSources signedInSpeechAccess(const SettingsStore& settings, QString accountToken)
{
    return SpeechCredentialSources {
        .region = [&settings] { return settings.region(); },
        .storedTokenEndpoint = [&settings] { return settings.tokenEndpoint(); },
        .accountToken = [accountToken]() -> QCoro::Task<std::optional<QString>> { co_return accountToken; },
        .masterKey = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
        .installationIdentifier = []() -> QCoro::Task<QString> {
            co_return QStringLiteral("0b7f1c52-2f4e-4a4b-9a57-3c8c1f4d2e10");
        },
        .markFirstTrialUsed = [] {},
    };
}

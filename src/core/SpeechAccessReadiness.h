#pragma once

#include <QString>

class SettingsStore;
class TamsoAccountStore;

// Whether a dictation can get speech access, from the facts the settings and
// the account publish. Each reading is taken fresh: nothing is cached. The
// settings window's pill and onboarding's try-out share these two rules.
struct SpeechAccessReadiness
{
    bool signedIn = false;
    bool hasMasterKey = false;
    bool hasEndpointToken = false;
    bool firstTrialUsed = false;
    QString tokenEndpoint;

    static SpeechAccessReadiness of(const SettingsStore& settings, const TamsoAccountStore& account);

    // Access that does not hang on the one free dictation: a linked account, the
    // vendor's key, or an account token for a configured token endpoint.
    bool hasContinuingAccess() const;
    // A dictation can start now: continuing access, or the free one not yet used
    // where a token endpoint can mint it.
    bool connectionReady() const;
};

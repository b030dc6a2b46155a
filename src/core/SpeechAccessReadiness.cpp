/*
 * Copies the settings and account state into a plain value, then answers from that copy alone, so
 * a later change shows only after another call to of().
 */
#include "core/SpeechAccessReadiness.h"

#include "core/SettingsStore.h"
#include "core/TamsoAccountStore.h"

SpeechAccessReadiness SpeechAccessReadiness::of(const SettingsStore& settings, const TamsoAccountStore& account)
{
    return {
        .signedIn = account.isSignedIn(),
        .hasMasterKey = settings.hasMasterKey(),
        .hasEndpointToken = settings.hasEndpointToken(),
        .firstTrialUsed = settings.firstTrialUsed(),
        .tokenEndpoint = settings.tokenEndpoint(),
    };
}

bool SpeechAccessReadiness::hasContinuingAccess() const
{
    if (signedIn || hasMasterKey)
        return true;
    // Without an endpoint a stored token counts for nothing, nor does an unused trial below.
    if (tokenEndpoint.isEmpty())
        return false;
    return hasEndpointToken;
}

bool SpeechAccessReadiness::connectionReady() const
{
    if (hasContinuingAccess())
        return true;
    if (tokenEndpoint.isEmpty())
        return false;
    return !firstTrialUsed;
}

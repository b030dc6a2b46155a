#pragma once

#include "core/LinuxDesktopTexts.h"

#include <QStringView>

#include <array>
#include <utility>

// The speech credentials' and the realtime client's own texts, exactly as the
// user sees them.
namespace SpeechTexts {

inline constexpr QStringView missingCredential = LinuxDesktopTexts::speechAccessMissing.onLinux;
inline constexpr QStringView invalidEndpoint = u"The temporary-key endpoint is not a valid HTTPS URL.";
inline constexpr QStringView invalidResponse = u"The speech service returned an invalid credential response.";
// %1: the HTTP status code.
inline constexpr QStringView authenticationFailed = u"Speech authentication failed (HTTP %1).";

// Refusal codes of the token endpoint and the texts shown for them. The empty
// ones are meant to be empty: the settings window explains those states itself.
inline constexpr std::array<std::pair<QStringView, QStringView>, 5> knownRefusals {{
    {u"account_required", u""},
    {u"daily_limit_reached", u""},
    {u"meeting_limit_reached", u""},
    {u"invalid_access_code", u""},
    {u"access_check_failed", u"Tamso could not verify access. Try again in a moment."},
}};

inline constexpr QStringView connectionInterrupted = u"The speech connection was interrupted.";
inline constexpr QStringView serviceStoppedResponding = u"The speech service stopped responding. Try again.";
// %1: the service's error code.
inline constexpr QStringView serviceError = u"Speech service error %1.";
// A close of the service without an error message. %1: the close code, %2: the
// service's reason, to which a full stop is added unless it ends with one.
inline constexpr QStringView serviceClosed = u"Speech service error %1: %2";

} // namespace SpeechTexts

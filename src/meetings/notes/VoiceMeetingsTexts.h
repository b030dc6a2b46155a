#pragma once

#include "core/LinuxDesktopTexts.h"

#include <QStringView>

#include <array>
#include <utility>

// The meeting-notes service's and the appointment offer's own texts, exactly
// as the user sees them.
namespace VoiceMeetingsTexts {

inline constexpr QStringView notLinked = u"Link your Tamso account in Settings to use meeting notes.";
inline constexpr QStringView invalidResponse = u"Tamso returned something this version does not understand.";
// %1: the HTTP status code.
inline constexpr QStringView notProcessed = u"Tamso could not process the meeting (HTTP %1).";

// Refusal codes of the service and the texts shown for them.
inline constexpr std::array<std::pair<QStringView, QStringView>, 5> knownRefusals {{
    {u"unauthorized", LinuxDesktopTexts::accessRevoked.onLinux},
    {u"invalid_access_code", LinuxDesktopTexts::accessRevoked.onLinux},
    {u"rate_limited", u"Daily meeting-notes limit reached. Try again tomorrow."},
    {u"analysis_unavailable", u"Tamso's model is not available right now. Try again in a moment."},
    {u"transcript_too_short", u"The transcript is too short to summarise."},
}};

// The offer of a booked appointment.
inline constexpr QStringView offerTitle = u"Meeting with %1";
inline constexpr QStringView offerNameSeparator = u" \u00B7 ";
// %1: the start in the user's short time format.
inline constexpr QStringView offerDetail =
    u"Booked in Tamso Appointments for %1. Record it here? The notes can go straight to your Tamso dashboard "
    u"afterwards.";
inline constexpr QStringView offerRecord = u"Record meeting";
inline constexpr QStringView offerSkip = u"Skip";
// What a recording of an offered appointment is started with.
inline constexpr QStringView appointmentSource = u"calendar";

} // namespace VoiceMeetingsTexts

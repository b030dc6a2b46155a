#include "meetings/detection/MeetingLinks.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace {

struct Link
{
    QString host;
    QString service;
};

} // namespace

std::optional<QString> MeetingLinks::service(const QString& text)
{
    static const QList<Link> table {
        {u"meet.google.com"_s, u"Google Meet"_s}, {u"zoom.us"_s, u"Zoom"_s},
        {u"teams.microsoft.com"_s, u"Teams"_s},   {u"teams.live.com"_s, u"Teams"_s},
        {u"whereby.com"_s, u"Whereby"_s},         {u"webex.com"_s, u"Webex"_s},
        {u"facetime.apple.com"_s, u"FaceTime"_s}, {u"meet.jit.si"_s, u"Jitsi"_s},
        {u"gotomeeting.com"_s, u"GoToMeeting"_s},
    };
    const QString lowered = text.toLower();
    for (const Link& link : table) {
        if (lowered.contains(link.host)) {
            return link.service;
        }
    }
    return std::nullopt;
}

#pragma once

#include <QString>

#include <optional>

// Which video-meeting service a text links to, by the host of the service's
// meeting links.
class MeetingLinks
{
public:
    MeetingLinks() = delete;

    // The service of the first table row whose host occurs in the text, case
    // ignored: a text that links to two services names the earlier row's,
    // whatever their order in the text.
    static std::optional<QString> service(const QString& text);
};

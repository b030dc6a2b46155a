#pragma once

#include <QString>

// A call window seen in another application: the meeting application or
// browser meeting service by its display name, the bundle identifier of the
// application showing it (the browser's for a browser meeting), and the
// window title that matched, as read.
struct MeetingSighting
{
    QString app;
    QString bundleID;
    QString title;

    friend bool operator==(const MeetingSighting&, const MeetingSighting&) = default;
};

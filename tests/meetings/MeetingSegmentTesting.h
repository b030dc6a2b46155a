#pragma once

#include "meetings/MeetingSegment.h"

// One segment of a meeting's transcript, as the tests write them.
inline MeetingSegment segment(const QString& speaker, qint64 startMs, qint64 endMs, const QString& text)
{
    return MeetingSegment {speaker, startMs, endMs, text};
}

#pragma once

#include "meetings/MeetingSegment.h"
#include "meetings/SpeakerSource.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <span>

// Which side of the call each speaker came through, from the mixer's
// timeline: one entry per 20 ms of meeting audio, 1 where the microphone
// dominated, 2 where the call did, anything else for neither.
namespace MeetingSourceAttribution {

constexpr qint64 slotMs = 20;
enum Slot : std::uint8_t {
    MicrophoneSlot = 1,
    CallSlot = 2,
};

// A speaker is decided by at least 3 slots of one side and more than one and
// a half times as many as of the other; undecided speakers are left out.
QMap<QString, SpeakerSource> attribute(const QList<MeetingSegment>& segments, std::span<const std::uint8_t> timeline);

} // namespace MeetingSourceAttribution

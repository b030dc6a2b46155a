/*
 * Decides each speaker's side by counting, over the speaker's turns, the timeline slots in which
 * either side dominated. Running totals are built once, each turn takes the difference of two of
 * them, and the sums per speaker are then held against the thresholds. A speaker whose turns cover
 * no slot gets no entry.
 */
#include "meetings/MeetingSourceAttribution.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace MeetingSourceAttribution {

QMap<QString, SpeakerSource> attribute(const QList<MeetingSegment>& segments, std::span<const std::uint8_t> timeline)
{
    if (timeline.empty())
        return {};
    struct Counts
    {
        qint64 microphone = 0;
        qint64 call = 0;
    };
    QHash<QString, Counts> counts;
    const qint64 length = qint64(timeline.size());
    // Slots of each side before each slot: a turn's counts in constant time,
    // however many turns claim the whole meeting. 32 bits count a year of slots.
    struct Running
    {
        quint32 microphone = 0;
        quint32 call = 0;
    };
    std::vector<Running> before(size_t(length) + 1);
    for (qint64 slot = 0; slot < length; ++slot) {
        // Slots 1, 1, 2 give microphone totals 0, 1, 2, 2 and call totals 0, 0, 0, 1; the extra
        // entry at the front lets a turn start at slot 0.
        before[size_t(slot) + 1] = before[size_t(slot)];
        if (timeline[size_t(slot)] == MicrophoneSlot)
            ++before[size_t(slot) + 1].microphone;
        else if (timeline[size_t(slot)] == CallSlot)
            ++before[size_t(slot) + 1].call;
    }
    for (const MeetingSegment& segment : segments) {
        // Division truncates toward zero, as the slots are defined.
        const qint64 first = std::clamp<qint64>(segment.startMs / slotMs, 0, length);
        // The end slot is excluded: 10 to 50 ms covers slots 0 and 1. An end before the start or
        // past the timeline is pulled in, so the range stays within the totals.
        const qint64 end = std::min(length, std::max(segment.endMs / slotMs, first));
        if (first >= end)
            continue;
        Counts& speaker = counts[segment.speaker];
        speaker.microphone += before[size_t(end)].microphone - before[size_t(first)].microphone;
        speaker.call += before[size_t(end)].call - before[size_t(first)].call;
    }

    QMap<QString, SpeakerSource> sources;
    for (auto speaker = counts.cbegin(); speaker != counts.cend(); ++speaker) {
        const double microphone = double(speaker->microphone);
        const double call = double(speaker->call);
        // The margin is strict: 3 against 2 is undecided, as 2 * 1.5 is not below 3, while 4
        // against 2 decides.
        if (speaker->microphone >= 3 && call * 1.5 < microphone)
            sources.insert(speaker.key(), SpeakerSource::Microphone);
        else if (speaker->call >= 3 && microphone * 1.5 < call)
            sources.insert(speaker.key(), SpeakerSource::Call);
    }
    return sources;
}

} // namespace MeetingSourceAttribution

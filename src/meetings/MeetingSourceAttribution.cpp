#include "meetings/MeetingSourceAttribution.h"

#include <QHash>

#include <algorithm>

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
    for (const MeetingSegment& segment : segments) {
        // Division truncates toward zero, as the slots are defined.
        const qint64 first = std::max<qint64>(0, segment.startMs / slotMs);
        const qint64 end = std::min(length, std::max(segment.endMs / slotMs, first));
        if (first >= end)
            continue;
        const auto covered = timeline.subspan(size_t(first), size_t(end - first));
        Counts& speaker = counts[segment.speaker];
        speaker.microphone += std::count(covered.begin(), covered.end(), MicrophoneSlot);
        speaker.call += std::count(covered.begin(), covered.end(), CallSlot);
    }

    QMap<QString, SpeakerSource> sources;
    for (auto speaker = counts.cbegin(); speaker != counts.cend(); ++speaker) {
        const double microphone = double(speaker->microphone);
        const double call = double(speaker->call);
        if (speaker->microphone >= 3 && call * 1.5 < microphone)
            sources.insert(speaker.key(), SpeakerSource::Microphone);
        else if (speaker->call >= 3 && microphone * 1.5 < call)
            sources.insert(speaker.key(), SpeakerSource::Call);
    }
    return sources;
}

} // namespace MeetingSourceAttribution

#include "meetings/MeetingTalkRatio.h"

#include <QHash>
#include <QString>

namespace {

// Runs of characters between white space.
qint64 wordCount(const QString& text)
{
    qint64 words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool space = c.isSpace();
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    return words;
}

// end - start in seconds, 0 when the turn ends first. The difference of two
// 64-bit times needs 64 unsigned bits.
double durationSeconds(const MeetingSegment& segment)
{
    if (segment.endMs <= segment.startMs)
        return 0;
    const quint64 milliseconds = quint64(segment.endMs) - quint64(segment.startMs);
    return double(milliseconds) / 1000.0;
}

} // namespace

namespace MeetingTalkRatio {

QList<TalkShare> shares(const QList<MeetingSegment>& segments)
{
    struct Talk
    {
        QString speaker;
        double seconds = 0;
        double words = 0;
    };
    QList<Talk> talks;
    // One past each speaker's index in `talks`; 0 until the speaker is met. One
    // look-up per turn, and room made once: a meeting may have a speaker per turn.
    QHash<QString, qsizetype> positionOf;
    positionOf.reserve(segments.size());
    for (const MeetingSegment& segment : segments) {
        qsizetype& position = positionOf[segment.speaker];
        if (position == 0) {
            talks.append(Talk {segment.speaker});
            position = talks.size();
        }
        Talk& talk = talks[position - 1];
        talk.seconds += durationSeconds(segment);
        talk.words += double(wordCount(segment.text));
    }

    double totalSeconds = 0;
    double totalWords = 0;
    for (const Talk& talk : talks) {
        totalSeconds += talk.seconds;
        totalWords += talk.words;
    }
    // A second or less of timing says little: count words instead.
    const bool bySeconds = totalSeconds > 1.0;
    const double total = bySeconds ? totalSeconds : totalWords;
    if (!(total > 0))
        return {};

    QList<TalkShare> result;
    result.reserve(talks.size());
    for (const Talk& talk : talks)
        result.append(TalkShare {talk.speaker, talk.seconds, (bySeconds ? talk.seconds : talk.words) / total});
    return result;
}

} // namespace MeetingTalkRatio

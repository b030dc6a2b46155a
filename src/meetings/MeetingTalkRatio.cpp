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
    // Each speaker's seconds in the shares themselves, and words beside them;
    // the shares are filled in at the end.
    QList<TalkShare> result;
    QList<double> words;
    // One past each speaker's index in `result`; 0 until the speaker is met. One
    // look-up per turn, and room made once: a meeting may have a speaker per turn.
    QHash<QString, qsizetype> positionOf;
    positionOf.reserve(segments.size());
    for (const MeetingSegment& segment : segments) {
        qsizetype& position = positionOf[segment.speaker];
        if (position == 0) {
            result.append(TalkShare {segment.speaker});
            words.append(0);
            position = result.size();
        }
        result[position - 1].seconds += durationSeconds(segment);
        words[position - 1] += double(wordCount(segment.text));
    }

    double totalSeconds = 0;
    double totalWords = 0;
    for (qsizetype index = 0; index < result.size(); ++index) {
        totalSeconds += result[index].seconds;
        totalWords += words[index];
    }
    // A second or less of timing says little: count words instead.
    const bool bySeconds = totalSeconds > 1.0;
    const double total = bySeconds ? totalSeconds : totalWords;
    if (!(total > 0))
        return {};
    for (qsizetype index = 0; index < result.size(); ++index)
        result[index].share = (bySeconds ? result[index].seconds : words[index]) / total;
    return result;
}

} // namespace MeetingTalkRatio

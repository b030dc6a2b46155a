/*
 * Builds speaker turns by keeping one turn open and either extending it with a token or closing it
 * and opening the next. The open turn outlives a call of append(), so a turn can run across two
 * batches. The last turn reaches the list only when finish() closes it.
 */
#include "meetings/MeetingSegmenter.h"

#include <QtNumeric>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!qAddOverflow(a, b, &sum))
        return sum;
    // Only two numbers of the same sign can overflow, so the sign of b tells which bound was
    // passed.
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

} // namespace

void MeetingSegmenter::append(const QList<SonioxResult::Token>& tokens, qint64 offsetMs)
{
    for (const SonioxResult::Token& token : tokens) {
        if (!token.text || token.text->isEmpty())
            continue;
        const QString speaker = token.speaker ? *token.speaker : m_open ? m_open->speaker : u"1"_s;
        const qint64 startMs = token.startMs ? saturatingAdd(*token.startMs, offsetMs)
                               : m_open      ? m_open->endMs
                                             : offsetMs;
        // Never before the start: after an open turn ending at 900, a token without times at
        // offset 0 gets 900 to 900.
        const qint64 endMs =
            std::max(startMs, saturatingAdd(token.endMs ? *token.endMs : token.startMs.value_or(0), offsetMs));

        // start - end <= gap, written so that it cannot overflow.
        if (m_open && m_open->speaker == speaker && startMs <= saturatingAdd(m_open->endMs, joiningGapMs)) {
            // With the open turn ending at 1000, a start at 3000 still joins and 3001 does not.
            m_open->text += *token.text;
            m_open->endMs = std::max(m_open->endMs, endMs);
            continue;
        }
        close();
        m_open = OpenTurn {speaker, startMs, endMs, *token.text};
    }
}

QList<MeetingSegment> MeetingSegmenter::finish()
{
    close();
    return m_segments;
}

void MeetingSegmenter::close()
{
    if (!m_open)
        return;
    // A turn of white space alone is dropped, though it did separate its neighbours.
    QString text = m_open->text.trimmed();
    if (!text.isEmpty())
        m_segments.append(MeetingSegment {std::move(m_open->speaker), m_open->startMs, m_open->endMs, std::move(text)});
    m_open.reset();
}

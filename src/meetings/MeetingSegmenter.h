#pragma once

#include "meetings/MeetingSegment.h"
#include "speech/SonioxResult.h"

#include <QList>
#include <QString>

#include <optional>

// Folds the final tokens of a meeting's speech sessions into speaker turns:
// consecutive tokens of one speaker form one turn unless more than 2000 ms
// lie between them. A value the recorder holds and feeds batch by batch.
// Token times come from the speech service: sums that would leave 64 bits
// stop at its bounds.
class MeetingSegmenter
{
public:
    // The largest pause within one turn.
    static constexpr qint64 joiningGapMs = 2000;

    // Folds the tokens in order. `offsetMs` is the meeting time at which the
    // session that produced them began: 0, more after a reconnect. Only final
    // tokens belong here; tokens without text are skipped.
    void append(const QList<SonioxResult::Token>& tokens, qint64 offsetMs);
    // Closes the open turn and returns every turn so far. The turns stay:
    // calling it again returns the same list, and later tokens follow them.
    QList<MeetingSegment> finish();

    const QList<MeetingSegment>& segments() const { return m_segments; }

private:
    struct OpenTurn
    {
        QString speaker;
        qint64 startMs = 0;
        qint64 endMs = 0;
        // Untrimmed: token texts carry their own leading blanks.
        QString text;
    };

    void close();

    QList<MeetingSegment> m_segments;
    std::optional<OpenTurn> m_open;
};

#pragma once

#include "meetings/MeetingRecord.h"
#include "meetings/MeetingSegmenter.h"
#include "speech/SonioxResult.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The words of one meeting across its speech sessions: the final text of the
// sessions that were lost and replaced, the one of the current session as its
// client renders it, the speaker turns and how many final tokens came in each
// language. A plain value of the GUI thread.
class MeetingTranscript
{
public:
    // The speech service's language codes are short ("en", "pt"): a longer
    // one is no language it knows, and is not counted.
    static constexpr qsizetype maxLanguageCodeLength = 16;

    // The current session's whole final text, as its client renders it.
    void setSessionText(QString finalText) { m_sessionText = std::move(finalText); }
    // The current session is over: its text joins the earlier ones.
    void endSession();
    // A batch of newly final tokens, their times `offsetMs` into the meeting.
    void addFinalTokens(const QList<SonioxResult::Token>& tokens, qint64 offsetMs);

    // The sessions' texts in order, one per line; empty when nothing was said.
    QString text() const;
    // The speaker turns; the last open one closed.
    QList<MeetingSegment> finishSegments() { return m_segmenter.finish(); }
    // The language with the most tokens; of two equal, the first met.
    std::optional<QString> dominantLanguage() const;

    // The words of `text`, as the month's usage counts them: runs of non-blanks.
    static qint64 wordCount(const QString& text);

private:
    MeetingSegmenter m_segmenter;
    QString m_completedText;
    QString m_sessionText;
    // Kept in the order the languages were first met: a tie goes to the first.
    std::vector<std::pair<QString, qint64>> m_languageCounts;
    // Where each language's count is.
    QHash<QString, std::size_t> m_languageIndex;
};

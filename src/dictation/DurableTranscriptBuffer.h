#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The text after one update: the committed part, which only ever grows, and the
// tail that may still change. Shown or delivered as committedText + mutableText.
struct DurableTranscriptSnapshot
{
    QString committedText;
    QString mutableText;

    friend bool operator==(const DurableTranscriptSnapshot&, const DurableTranscriptSnapshot&) = default;
};

// Folds the speech service's final text and its ever-revised live text into a
// committed text that is append-only — it is typed into another application as
// it grows, so nothing committed may ever be withdrawn — and a short mutable
// tail. Besides the service's final text, whole words of the live text are
// committed ahead of the service; only the last word, and at most 32
// characters, stays mutable.
//
// Texts are compared by their UTF-8 bytes; "characters" are extended grapheme
// clusters and white space is the Unicode White_Space property.
class DurableTranscriptBuffer
{
public:
    // The longest tail that stays mutable, in characters.
    static constexpr qsizetype mutableLimit = 32;

    // `finalText` is the whole final text of the session so far, `partialText`
    // the current live text. Call once per result, in arrival order.
    DurableTranscriptSnapshot update(const QString& finalText, const QString& partialText);
    // Ends the transcript: the mutable tail joins the committed text, which is
    // returned. What the service confirmed so far is kept.
    const QString& close();

    const QString& committedText() const { return m_committedText; }
    const QString& mutableText() const { return m_mutableText; }
    // UTF-8 bytes of the service's final text taken into account so far.
    qint64 providerFinalUTF8() const { return m_providerFinalUTF8; }
    // Text committed from the live text that the final text has not confirmed yet.
    const QString& lockedAhead() const { return m_lockedAhead; }

private:
    friend class TestDurableTranscriptBuffer;

    struct Alignment
    {
        QStringView locked; // locked text still unconfirmed
        QStringView incoming; // incoming text not covered by the locked text
    };
    struct CommitBoundary
    {
        qsizetype characters = 0;
        qsizetype offset = 0; // the same position in UTF-16 code units
    };
    // One word of a text, as UTF-16 offsets.
    struct WordSpan
    {
        qsizetype start = 0;
        qsizetype end = 0;
    };

    DurableTranscriptSnapshot snapshot() const { return {m_committedText, m_mutableText}; }

    static Alignment align(QStringView locked, QStringView incoming);
    static Alignment alignByWords(QStringView locked, QStringView incoming);
    static Alignment alignByCount(QStringView locked, QStringView incoming);
    static QList<WordSpan> words(QStringView text);
    static qsizetype wordCount(QStringView text);
    static QStringView afterWords(qsizetype count, QStringView text);
    static CommitBoundary localCommitBoundary(QStringView text);

    QString m_committedText;
    QString m_mutableText;
    qint64 m_providerFinalUTF8 = 0;
    QString m_lockedAhead;
};

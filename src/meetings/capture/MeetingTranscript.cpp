/*
 * Keeps two separate records of a meeting: the text, held as strings, and the final tokens, which
 * feed the speaker turns and the language counts. Since setSessionText() replaces the current
 * session's text, endSession() has to move it to the completed text before the next session sets
 * its own.
 */
#include "meetings/capture/MeetingTranscript.h"

#include <QStringList>

void MeetingTranscript::endSession()
{
    if (m_sessionText.isEmpty())
        return;
    if (!m_completedText.isEmpty())
        m_completedText += u'\n';
    // Emptying the session text here keeps text() from showing it twice.
    m_completedText += std::exchange(m_sessionText, QString());
}

void MeetingTranscript::addFinalTokens(const QList<SonioxResult::Token>& tokens, qint64 offsetMs)
{
    m_segmenter.append(tokens, offsetMs);
    // Counted per token, not per word or per second.
    for (const SonioxResult::Token& token : tokens) {
        if (!token.language || token.language->isEmpty() || token.language->size() > maxLanguageCodeLength)
            continue;
        const auto counted = m_languageIndex.constFind(*token.language);
        if (counted == m_languageIndex.constEnd()) {
            // The size before the append is the new entry's position: 0 for the first language, 1
            // for the second.
            m_languageIndex.insert(*token.language, m_languageCounts.size());
            m_languageCounts.emplace_back(*token.language, 1);
        } else {
            ++m_languageCounts[*counted].second;
        }
    }
}

QString MeetingTranscript::text() const
{
    QStringList sessions;
    for (const QString& text : {m_completedText, m_sessionText}) {
        if (!text.isEmpty())
            sessions.append(text);
    }
    return sessions.join(u'\n');
}

std::optional<QString> MeetingTranscript::dominantLanguage() const
{
    std::optional<std::pair<QString, qint64>> best;
    for (const auto& entry : m_languageCounts) {
        if (!best || entry.second > best->second)
            best = entry;
    }
    return best ? std::optional(best->first) : std::nullopt;
}

qint64 MeetingTranscript::wordCount(const QString& text)
{
    qint64 words = 0;
    bool inWord = false;
    for (const QChar character : text) {
        const bool blank = character.isSpace();
        if (!blank && !inWord)
            ++words;
        // Only a step from blank to non-blank counts, so "  a  b " has 2 words.
        inWord = !blank;
    }
    return words;
}

#include "dictation/DurableTranscriptBuffer.h"

#include <QList>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Offsets (UTF-16) of every extended grapheme cluster boundary, 0 and the end
// included: character i spans [bounds[i], bounds[i + 1]).
QList<qsizetype> characterBounds(QStringView text)
{
    QList<qsizetype> bounds;
    bounds.reserve(text.size() + 1);
    bounds.append(0);
    if (text.isEmpty()) {
        return bounds;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        bounds.append(next);
    }
    if (bounds.last() != text.size()) {
        bounds.append(text.size());
    }
    return bounds;
}

// A character is white space when its first code point is; no White_Space
// code point lies outside the BMP, and QChar::isSpace is that property.
bool isWhitespaceAt(QStringView text, qsizetype offset)
{
    return text.at(offset).isSpace();
}

struct Utf8Measure
{
    qint64 bytes = 0; // UTF-8 length of the whole text
    qsizetype cutOffset = -1; // first code point boundary at or after the cut
};

// UTF-8 bytes of one UTF-16 unit: a surrogate counts two, so a pair counts
// four. (A lone surrogate, which UTF-8 cannot carry, also counts two.)
constexpr int utf8Bytes(char16_t unit)
{
    return 1 + (unit >= 0x80) + (unit >= 0x800 && (unit & 0xF800) != 0xD800);
}

// Branch-free, so the compiler vectorises it: the final text is measured whole
// on every update and reaches tens of thousands of characters.
qint64 utf8Bytes(const char16_t* units, qsizetype count)
{
    qint64 bytes = 0;
    for (qsizetype i = 0; i < count; ++i) {
        bytes += utf8Bytes(units[i]);
    }
    return bytes;
}

// The final text's UTF-8 length, and where `cutBytes` falls in it. A cut inside
// a multi-byte sequence moves forward to the next code point, so the text after
// the cut never starts with half a character; moving it back would repeat text
// that was already committed.
Utf8Measure measureUtf8(QStringView text, qint64 cutBytes)
{
    constexpr qsizetype block = 64;
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();

    Utf8Measure measure;
    qsizetype i = 0;
    while (i < size && measure.bytes < cutBytes) {
        // Skip whole blocks that end before the cut on a code point boundary.
        if (i + block <= size && !QChar::isHighSurrogate(units[i + block - 1])) {
            const qint64 blockBytes = utf8Bytes(units + i, block);
            if (measure.bytes + blockBytes < cutBytes) {
                measure.bytes += blockBytes;
                i += block;
                continue;
            }
        }
        const bool pair = QChar::isHighSurrogate(units[i]) && i + 1 < size && QChar::isLowSurrogate(units[i + 1]);
        measure.bytes += pair ? 4 : utf8Bytes(units[i]);
        i += pair ? 2 : 1;
    }
    if (measure.bytes >= cutBytes) {
        measure.cutOffset = i;
    }
    measure.bytes += utf8Bytes(units + i, size - i);
    return measure;
}

// How many words the service may add before the last locked word it
// confirms, and how many unconfirmed locked words are matched at most: this
// bounds the matching table, whatever the service sends.
constexpr qsizetype maxAddedWords = 16;
constexpr qsizetype maxMatchedWords = 256;

// A word as the two texts are compared: case folded, punctuation dropped. A
// word of punctuation only is compared as it stands.
QString matchKey(QStringView word)
{
    QString key = word.toString().toCaseFolded();
    key.removeIf([](QChar character) { return character.isPunct(); });
    return key.isEmpty() ? word.toString() : key;
}

} // namespace

DurableTranscriptSnapshot DurableTranscriptBuffer::update(const QString& finalText, const QString& partialText)
{
    // The final part: final text never shrinks, and is taken to grow only at its end.
    const Utf8Measure measure = measureUtf8(finalText, m_providerFinalUTF8);
    if (measure.bytes < m_providerFinalUTF8) {
        return snapshot();
    }
    m_providerFinalUTF8 = measure.bytes;
    QStringView newFinal = QStringView(finalText).sliced(measure.cutOffset);

    if (!m_lockedAhead.isEmpty()) {
        const Alignment alignment = align(m_lockedAhead, newFinal);
        newFinal = alignment.incoming;
        m_lockedAhead = alignment.locked.toString();
    }
    if (!newFinal.isEmpty()) {
        m_committedText.append(newFinal);
    }

    // The live text, less what was already locked from it.
    QStringView live = partialText;
    if (!m_lockedAhead.isEmpty()) {
        const Alignment alignment = align(m_lockedAhead, live);
        if (!alignment.locked.isEmpty()) {
            // The live text lags behind what was locked: keep showing the old tail.
            return snapshot();
        }
        live = alignment.incoming;
    }

    const CommitBoundary boundary = localCommitBoundary(live);
    if (boundary.characters > 0) {
        const QStringView locked = live.first(boundary.offset);
        m_committedText.append(locked);
        m_lockedAhead.append(locked);
    }
    m_mutableText = live.sliced(boundary.offset).toString();
    return snapshot();
}

DurableTranscriptBuffer::Alignment DurableTranscriptBuffer::align(QStringView locked, QStringView incoming)
{
    // UTF-16 prefix tests agree with UTF-8 byte prefix tests on well-formed text.
    if (incoming.startsWith(locked)) {
        return {QStringView(), incoming.sliced(locked.size())};
    }
    if (locked.startsWith(incoming)) {
        return {locked.sliced(incoming.size()), QStringView()};
    }
    // They disagree: the service revised, dropped or added a word. The locked
    // words stay committed and the service's version of them is dropped, since
    // committed text is never rewritten.
    return alignByWords(locked, incoming);
}

DurableTranscriptBuffer::Alignment DurableTranscriptBuffer::alignByWords(QStringView locked, QStringView incoming)
{
    const QList<WordSpan> lockedWords = words(locked);
    const QList<WordSpan> incomingWords = words(incoming);
    const auto wordAt = [](QStringView text, const QList<WordSpan>& spans, qsizetype index) {
        return text.sliced(spans[index].start, spans[index].end - spans[index].start);
    };

    // Leading words the two share as they stand need no folding.
    qsizetype common = 0;
    while (common < lockedWords.size() && common < incomingWords.size()
           && wordAt(locked, lockedWords, common) == wordAt(incoming, incomingWords, common)) {
        ++common;
    }

    // Match the rest in order, the longest common run of words wins: a word the
    // service dropped or added then shifts nothing after it.
    const qsizetype lockedCount = std::min(lockedWords.size() - common, maxMatchedWords);
    const qsizetype incomingCount = std::min(incomingWords.size() - common, lockedCount + maxAddedWords);
    QStringList lockedKeys;
    QStringList incomingKeys;
    for (qsizetype i = 0; i < lockedCount; ++i) {
        lockedKeys.append(matchKey(wordAt(locked, lockedWords, common + i)));
    }
    for (qsizetype j = 0; j < incomingCount; ++j) {
        incomingKeys.append(matchKey(wordAt(incoming, incomingWords, common + j)));
    }
    // The service's last word may be unfinished ("pl" of "plan"): it matches
    // the locked word it begins.
    const bool endsOpen = !incomingWords.isEmpty() && incomingWords.last().end == incoming.size();
    const qsizetype openWord = endsOpen && common + incomingCount == incomingWords.size() ? incomingCount - 1 : -1;
    const auto matches = [&](qsizetype i, qsizetype j) {
        return j == openWord ? lockedKeys[i].startsWith(incomingKeys[j]) : lockedKeys[i] == incomingKeys[j];
    };

    // matched(i, j): words matched between the first i locked and the first j incoming words.
    std::vector<quint16> table((lockedCount + 1) * (incomingCount + 1), 0);
    const auto matched = [&](qsizetype i, qsizetype j) -> quint16& {
        return table[i * (incomingCount + 1) + j];
    };
    for (qsizetype i = 1; i <= lockedCount; ++i) {
        for (qsizetype j = 1; j <= incomingCount; ++j) {
            matched(i, j) = matches(i - 1, j - 1) ? quint16(matched(i - 1, j - 1) + 1)
                                                  : std::max(matched(i - 1, j), matched(i, j - 1));
        }
    }
    const quint16 best = matched(lockedCount, incomingCount);
    if (common == 0 && best == 0) {
        return alignByCount(locked, incoming);
    }

    // The shortest stretches of both texts that hold every match.
    qsizetype incomingMatched = 0;
    while (matched(lockedCount, incomingMatched) < best) {
        ++incomingMatched;
    }
    qsizetype lockedMatched = 0;
    while (matched(lockedMatched, incomingMatched) < best) {
        ++lockedMatched;
    }
    const qsizetype lockedDone = common + lockedMatched;
    const qsizetype incomingDone = common + incomingMatched;
    if (best > 0 && incomingMatched - 1 == openWord
        && lockedKeys[lockedMatched - 1] != incomingKeys[incomingMatched - 1]) {
        // Only the beginning of the last locked word was heard: it stays unconfirmed.
        return {locked.sliced(lockedWords[lockedDone - 1].start), QStringView()};
    }

    // Past the last matched word, words correspond by their count.
    const qsizetype lockedLeft = lockedWords.size() - lockedDone;
    const qsizetype incomingLeft = incomingWords.size() - incomingDone;
    const auto fromWord = [](QStringView text, const QList<WordSpan>& spans, qsizetype index) {
        return index < spans.size() ? text.sliced(spans[index].start) : QStringView();
    };
    if (incomingLeft >= lockedLeft) {
        return {QStringView(), fromWord(incoming, incomingWords, incomingDone + lockedLeft)};
    }
    return {fromWord(locked, lockedWords, lockedDone + incomingLeft), QStringView()};
}

DurableTranscriptBuffer::Alignment DurableTranscriptBuffer::alignByCount(QStringView locked, QStringView incoming)
{
    const qsizetype lockedWords = wordCount(locked);
    const qsizetype incomingWords = wordCount(incoming);
    if (incomingWords >= lockedWords) {
        return {QStringView(), afterWords(lockedWords, incoming)};
    }
    return {afterWords(incomingWords, locked), QStringView()};
}

QList<DurableTranscriptBuffer::WordSpan> DurableTranscriptBuffer::words(QStringView text)
{
    const QList<qsizetype> bounds = characterBounds(text);
    QList<WordSpan> spans;
    bool inWord = false;
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        const bool space = isWhitespaceAt(text, bounds[i]);
        if (!space && inWord) {
            spans.last().end = bounds[i + 1];
        } else if (!space) {
            spans.append({bounds[i], bounds[i + 1]});
        }
        inWord = !space;
    }
    return spans;
}

qsizetype DurableTranscriptBuffer::wordCount(QStringView text)
{
    return words(text).size();
}

QStringView DurableTranscriptBuffer::afterWords(qsizetype count, QStringView text)
{
    if (count < 1) {
        return text;
    }
    // The rest begins with the next word, past the white space after the count-th.
    const QList<WordSpan> spans = words(text);
    return count < spans.size() ? text.sliced(spans[count].start) : QStringView();
}

DurableTranscriptBuffer::CommitBoundary DurableTranscriptBuffer::localCommitBoundary(QStringView text)
{
    const QList<qsizetype> bounds = characterBounds(text);
    const qsizetype characters = bounds.size() - 1;

    qsizetype afterLastSpace = 0;
    for (qsizetype i = characters - 1; i >= 0; --i) {
        if (isWhitespaceAt(text, bounds[i])) {
            afterLastSpace = i + 1;
            break;
        }
    }
    // Everything up to the last white space is committed; the last, possibly
    // unfinished word stays open unless it runs past the limit.
    const qsizetype position = characters - afterLastSpace <= mutableLimit ? afterLastSpace : characters - mutableLimit;
    return {position, bounds[position]};
}

const QString& DurableTranscriptBuffer::close()
{
    m_committedText += std::exchange(m_mutableText, QString());
    return m_committedText;
}

#include "dictation/DurableTranscriptBuffer.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <utility>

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
    // They disagree: the locked words stay committed and the service's version
    // of them is dropped, since committed text is never rewritten.
    const qsizetype lockedWords = wordCount(locked);
    const qsizetype incomingWords = wordCount(incoming);
    if (incomingWords >= lockedWords) {
        return {QStringView(), afterWords(lockedWords, incoming)};
    }
    return {afterWords(incomingWords, locked), QStringView()};
}

qsizetype DurableTranscriptBuffer::wordCount(QStringView text)
{
    const QList<qsizetype> bounds = characterBounds(text);
    qsizetype words = 0;
    bool inWord = false;
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        const bool space = isWhitespaceAt(text, bounds[i]);
        if (!space && !inWord) {
            ++words;
        }
        inWord = !space;
    }
    return words;
}

QStringView DurableTranscriptBuffer::afterWords(qsizetype count, QStringView text)
{
    if (count < 1) {
        return text;
    }
    const QList<qsizetype> bounds = characterBounds(text);
    const qsizetype characters = bounds.size() - 1;
    qsizetype words = 0;
    bool inWord = false;
    for (qsizetype i = 0; i < characters; ++i) {
        const bool space = isWhitespaceAt(text, bounds[i]);
        if (!space) {
            if (!inWord) {
                ++words;
            }
            inWord = true;
            continue;
        }
        inWord = false;
        if (words >= count) {
            qsizetype rest = i;
            while (rest < characters && isWhitespaceAt(text, bounds[rest])) {
                ++rest;
            }
            return text.sliced(bounds[rest]);
        }
    }
    return {};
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

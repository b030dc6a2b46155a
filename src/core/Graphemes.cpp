#include "core/Graphemes.h"

#include <QTextBoundaryFinder>

#include <optional>

namespace Graphemes {

QString leading(const QString& text, qsizetype count)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        end = boundaries.toNextBoundary();
        if (end < 0)
            return text;
    }
    return text.left(end);
}

QStringList split(const QString& text)
{
    QStringList characters;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = boundaries.toNextBoundary(); end > 0; end = boundaries.toNextBoundary()) {
        characters.append(text.mid(start, end - start));
        start = end;
    }
    return characters;
}

namespace {

// Where the last `count` characters of `text` begin, or none when it has no more.
std::optional<qsizetype> trailingStart(const QString& text, qsizetype count)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    boundaries.toEnd();
    qsizetype start = text.size();
    for (qsizetype taken = 0; taken < count; ++taken) {
        start = boundaries.toPreviousBoundary();
        if (start <= 0)
            return std::nullopt;
    }
    return start;
}

} // namespace

namespace {

// Whether a character of one unit starts no cluster together with what follows:
// plain Latin, punctuation, blanks and the common CJK scripts.
bool standsAlone(QChar character)
{
    const char16_t unit = character.unicode();
    return (unit >= 0x20 && unit < 0x7f) || unit == u'\n' || (unit >= 0x3040 && unit <= 0x30ff)
           || (unit >= 0x4e00 && unit <= 0x9fff);
}

// Whether a character may join the cluster of the one before it.
bool mayJoin(QChar character)
{
    const char16_t unit = character.unicode();
    return character.isMark() || character.isLowSurrogate() || unit == 0x200d || (unit >= 0xfe00 && unit <= 0xfe0f)
           || unit == 0x0e33 || unit == 0x0eb3;
}

} // namespace

QString trailing(const QString& text, qsizetype count)
{
    // The finder reads its whole text up front: read only a tail that begins
    // at a sure boundary (after a character that stands alone, before one that
    // cannot join it), where the break rules look no further back, and the
    // whole text only when the tail is too short or holds no such boundary.
    const qsizetype window = (count + 1) * 16;
    for (qsizetype cut = text.size() - window; cut > 0 && cut < text.size(); ++cut) {
        if (!standsAlone(text[cut - 1]) || mayJoin(text[cut]))
            continue;
        const QString tail = text.mid(cut);
        if (const std::optional<qsizetype> start = trailingStart(tail, count))
            return tail.mid(*start);
        break;
    }
    const std::optional<qsizetype> start = trailingStart(text, count);
    return start ? text.mid(*start) : text;
}

} // namespace Graphemes

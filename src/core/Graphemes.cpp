#include "core/Graphemes.h"

#include <QTextBoundaryFinder>

#include <algorithm>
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

// Whether a regional indicator (half of a flag) starts at `at`.
bool isRegionalIndicator(const QString& text, qsizetype at)
{
    return at >= 0 && at + 1 < text.size() && text[at].unicode() == 0xd83c && text[at + 1].unicode() >= 0xdde6
           && text[at + 1].unicode() <= 0xddff;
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
    // The finder reads its whole text up front: read only a tail, cut between
    // two characters that stand alone. No rule joins them, and the tail then
    // begins as the text around it does, so the breaks after the cut are the
    // whole text's (a cut after a single plain character is not enough: what
    // follows is broken differently at the text's start than after it).
    const qsizetype window = (count + 1) * 16;
    const auto sureCut = [&](qsizetype cut) {
        return standsAlone(text[cut - 1]) && standsAlone(text[cut]);
    };
    const auto tailFrom = [&](qsizetype cut) -> std::optional<QString> {
        const QString tail = text.mid(cut);
        if (const std::optional<qsizetype> start = trailingStart(tail, count))
            return tail.mid(*start);
        return std::nullopt;
    };
    for (qsizetype cut = std::max<qsizetype>(1, text.size() - window); cut < text.size(); ++cut) {
        if (!sureCut(cut))
            continue;
        if (const std::optional<QString> found = tailFrom(cut))
            return *found;
        break;
    }
    // No sure cut near the end: look further back, within a bound, for one.
    const qsizetype reach = window * 4;
    for (qsizetype cut = text.size() - window - 1; cut > 0 && cut >= text.size() - reach; --cut) {
        if (!sureCut(cut))
            continue;
        if (const std::optional<QString> found = tailFrom(cut))
            return *found;
        break;
    }
    if (text.size() <= reach) {
        const std::optional<qsizetype> start = trailingStart(text, count);
        return start ? text.mid(*start) : text;
    }
    // A text this long without two plain characters in a row near its end (a
    // script written without blanks): only its last part is read, from a
    // character that begins a cluster. The clusters that may be read apart
    // from their start lie at least `reach - window` units before the end.
    qsizetype cut = text.size() - reach;
    while (cut < text.size() - window && mayJoin(text[cut]))
        ++cut;
    // Flags pair their regional indicators from the start of the run: the cut
    // keeps the pairs, however long the run.
    qsizetype indicatorsBefore = 0;
    for (qsizetype before = cut; isRegionalIndicator(text, cut) && isRegionalIndicator(text, before - 2); before -= 2)
        ++indicatorsBefore;
    if (indicatorsBefore % 2 == 1)
        cut -= 2;
    return tailFrom(cut).value_or(text.mid(cut));
}

} // namespace Graphemes

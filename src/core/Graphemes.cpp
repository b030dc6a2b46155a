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

QString trailing(const QString& text, qsizetype count)
{
    // The finder reads its whole text up front: look at a tail that holds the
    // characters asked for in all but odd texts, and at everything only when
    // it does not. The tail's first character may be cut; it is never taken.
    const qsizetype window = (count + 1) * 16;
    if (text.size() > window) {
        const QString tail = text.right(window);
        if (const std::optional<qsizetype> start = trailingStart(tail, count))
            return tail.mid(*start);
    }
    const std::optional<qsizetype> start = trailingStart(text, count);
    return start ? text.mid(*start) : text;
}

} // namespace Graphemes

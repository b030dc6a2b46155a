#pragma once

#include <QString>

// Text cut by user-perceived characters (extended grapheme clusters), so that
// an emoji, a flag or an accented letter is never split.
namespace Graphemes {

// The first `count` characters, or the whole text when it has no more.
QString leading(const QString& text, qsizetype count);
// The last `count` characters, or the whole text when it has no more. Walks
// back from the end only: the cost follows `count`, not the text's length.
QString trailing(const QString& text, qsizetype count);

} // namespace Graphemes

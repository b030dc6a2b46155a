#pragma once

#include <QString>

// Text cut by user-perceived characters (extended grapheme clusters), so that
// an emoji, a flag or an accented letter is never split.
namespace Graphemes {

// The first `count` characters, or the whole text when it has no more.
QString leading(const QString& text, qsizetype count);

} // namespace Graphemes

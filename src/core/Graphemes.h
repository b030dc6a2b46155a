#pragma once

#include <QString>
#include <QStringList>

// Text cut by user-perceived characters (extended grapheme clusters), so that
// an emoji, a flag or an accented letter is never split.
namespace Graphemes {

// The first `count` characters, or the whole text when it has no more.
QString leading(const QString& text, qsizetype count);
// The text's characters, in order; joined again they give the text.
QStringList split(const QString& text);
// The last `count` characters, or the whole text when it has no more. Walks
// back from the end only: the cost follows `count`, not the text's length.
QString trailing(const QString& text, qsizetype count);

} // namespace Graphemes

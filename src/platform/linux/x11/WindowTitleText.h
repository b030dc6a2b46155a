#pragma once

#include <QByteArray>
#include <QString>

// A text another client put on its window (a title, a class name), made safe
// to show and to match: decoded, control characters turned into blanks, and
// cut to a bounded length without splitting a character.
class WindowTitleText
{
public:
    WindowTitleText() = delete;

    // In characters (UTF-16 units) kept of one text.
    static constexpr qsizetype maxLength = 1024;

    static QString fromUtf8(const QByteArray& bytes);
    static QString fromLatin1(const QByteArray& bytes);
    static QString cleaned(QString text);
};

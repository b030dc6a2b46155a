#include "platform/linux/x11/WindowTitleText.h"

QString WindowTitleText::fromUtf8(const QByteArray& bytes)
{
    // Four bytes at most per character: decode no more than can be kept.
    return cleaned(QString::fromUtf8(bytes.first(std::min(bytes.size(), maxLength * 4))));
}

QString WindowTitleText::fromLatin1(const QByteArray& bytes)
{
    return cleaned(QString::fromLatin1(bytes.first(std::min(bytes.size(), maxLength))));
}

QString WindowTitleText::cleaned(QString text)
{
    if (text.size() > maxLength) {
        qsizetype length = maxLength;
        if (text.at(length - 1).isHighSurrogate()) {
            --length;
        }
        text.truncate(length);
    }
    for (QChar& c : text) {
        // C0, DEL and C1.
        if (c.category() == QChar::Other_Control) {
            c = u' ';
        }
    }
    return text;
}

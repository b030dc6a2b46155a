#pragma once

#include <QString>

// A text the speech service wrote for the user (an error message, a close
// reason), as it is shown: line breaks and other control and format characters
// are dropped, blanks around it trimmed.
namespace ServiceMessage {

inline QString readable(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category != QChar::Other_Control && category != QChar::Other_Format)
            shown += c;
    }
    return shown.trimmed();
}

} // namespace ServiceMessage

/*
 * Filters text code point by code point, by Unicode category, and starts a copy only when the
 * first refused character turns up.
 */
#include "insertion/TypeableText.h"

namespace {

bool isTypeable(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Other_Control:
        return codePoint == U'\n' || codePoint == U'\t';
    case QChar::Other_Format:
        return codePoint == U'\u200c' || codePoint == U'\u200d';
    case QChar::Other_Surrogate:
        return false;
    default:
        return true;
    }
}

} // namespace

QString typeableText(const QString& text)
{
    QString kept;
    bool dropped = false;
    for (qsizetype start = 0; start < text.size();) {
        // An unpaired surrogate stands for itself, which isTypeable refuses.
        char32_t codePoint = text[start].unicode();
        qsizetype length = 1;
        // The bounds test comes first, so a high surrogate at the very end is not paired with a
        // unit past the text.
        if (text[start].isHighSurrogate() && start + 1 < text.size() && text[start + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[start], text[start + 1]);
            length = 2;
        }
        if (!isTypeable(codePoint)) {
            // The first refusal copies what came before it. With "ab\rc", `kept` becomes "ab" at
            // index 2 and "c" is appended on the next pass.
            if (!dropped) {
                kept = text.first(start);
                dropped = true;
            }
        } else if (dropped) {
            kept.append(QStringView(text).sliced(start, length));
        }
        start += length;
    }
    // Most texts have nothing to drop and are shared, not copied.
    return dropped ? kept : text;
}

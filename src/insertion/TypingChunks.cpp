#include "insertion/TypingChunks.h"

QList<QStringView> typingChunks(QStringView text)
{
    QList<QStringView> chunks;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = std::min(start + typingChunkLimit, text.size());
        // A pair split here would arrive as two lone halves; keep it for the next piece,
        // unless that would leave this one empty.
        if (end < text.size() && text[end - 1].isHighSurrogate() && end - 1 > start) {
            --end;
        }
        chunks.append(text.sliced(start, end - start));
        start = end;
    }
    return chunks;
}

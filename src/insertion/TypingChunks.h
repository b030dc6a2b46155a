#pragma once

#include <QList>
#include <QStringView>

// Synthetic typing sends text in pieces of at most this many UTF-16 code units.
inline constexpr qsizetype typingChunkLimit = 20;

// Splits `text` into consecutive pieces of at most typingChunkLimit code units,
// never between the two halves of a surrogate pair. The pieces view `text`.
QList<QStringView> typingChunks(QStringView text);

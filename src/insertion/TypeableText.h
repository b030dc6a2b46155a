#pragma once

#include <QString>

// `text` without what must never reach another application as typed or pasted
// input: C0 and C1 controls other than line feed and tab (a carriage return or a
// Ctrl+C acts in a terminal), invisible format characters (direction overrides,
// zero-width spaces, tags) and unpaired surrogates. The zero-width joiner and
// non-joiner stay: emoji sequences and several scripts need them.
QString typeableText(const QString& text);

#pragma once

#include <QSize>

// The size a display of `display` pixels is recorded at: scaled to 2560 wide, by
// at most a factor of 2, each side truncated and then rounded down to even (the
// encoder's chroma needs even sides), and never under 2.
QSize screenRecordingSize(QSize display);

#pragma once

#include <QtGlobal>

// The voice level the recording panel shows for one buffer of 16-bit samples,
// in 0...1: nothing up to an rms of 1 % of full scale, then rising linearly to
// full at 0.01 + 1/7.5. An empty buffer gives 0.
double audioLevel(const qint16* samples, qsizetype count);

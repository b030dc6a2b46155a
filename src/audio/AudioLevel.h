#pragma once

#include <QByteArrayView>

#include <optional>
#include <span>

// The voice level of one capture buffer, 0…1, for the recording panel and the
// meeting recorder: the buffer's RMS in full-scale units, with everything up to
// 0.01 counted as silence and 0.01 + 1/7.5 (about 0.143) or more as full.
// A buffer without samples has no level.
namespace AudioLevel {

// Samples in −1…1.
std::optional<double> ofFloatSamples(std::span<const float> samples);

// Signed 16-bit little-endian PCM, full scale 32768; an odd last byte is ignored.
std::optional<double> ofPcm16(QByteArrayView pcm);

} // namespace AudioLevel

#pragma once

#include <QColor>

// The caret's colours, shared by the recording panel's streaming caret and the
// glow over the caret in the application dictated into, so the two look alike.
namespace CaretStyle {

// The chip's body.
const QColor& plate();
// The chip's outline and microphone.
const QColor& ink();
// The caret bar.
const QColor& caret();
// The glow around the caret and the chip.
const QColor& halo();

} // namespace CaretStyle

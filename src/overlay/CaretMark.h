#pragma once

#include <QRectF>

#include <optional>

// Where the caret locator found the caret, in the desktop's coordinates (y down):
// the caret itself, a bar of width 0 from the top of its line, with the field's
// frame when that passed the field limits; or, without a caret, the field alone.
struct CaretMark
{
    enum class Kind { caret, field };

    Kind kind = Kind::field;
    // The caret bar, or the field for `field`.
    QRectF rect;
    std::optional<QRectF> field;

    static CaretMark caretAt(const QRectF& bar, std::optional<QRectF> field) { return {Kind::caret, bar, field}; }
    static CaretMark fieldAt(const QRectF& frame) { return {Kind::field, frame, std::nullopt}; }

    friend bool operator==(const CaretMark&, const CaretMark&) = default;
};

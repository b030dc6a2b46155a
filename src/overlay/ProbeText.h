#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// How the caret probe log writes numbers and points: each number in the
// shortest form that reads back as the same double, whole numbers keeping a
// ".0" (120 → "120.0"); a point as "(x, y)", a size as "(width, height)", a
// rectangle as "(x, y, width, height)".
namespace ProbeText {

QString number(double value);
QString boolean(bool value);
QString point(QPointF point);
QString size(QSizeF size);
QString rect(const QRectF& rect);
// Text from another application (a name, a role) on one line: a line feed shows
// as a backslash and n, any other control character as "?", so it cannot start
// a line of its own.
QString foreign(const QString& text);

} // namespace ProbeText

#pragma once

#include <QPointF>
#include <QString>

// How the caret probe log writes numbers and points: each number in the
// shortest form that reads back as the same double, whole numbers keeping a
// ".0" (120 → "120.0"); a point as "(x, y)".
namespace ProbeText {

QString number(double value);
QString point(QPointF point);

} // namespace ProbeText

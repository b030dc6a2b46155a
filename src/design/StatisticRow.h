#pragma once

#include <QList>
#include <QString>

class QColor;
class QFont;
class QLabel;
class QWidget;

// The parts the usage and the proof rows share.
namespace StatisticRow {

// Space left clear above and below a divider, inside the card.
constexpr int dividerClearance = 14;
constexpr int figureSpacing = 5;

// `label` set in `font` and `colour`; returns it.
QLabel* styled(QLabel* label, const QFont& font, const QColor& colour);

// A column: `figure` over the eyebrow `label`, both centred, the pair
// centred vertically. Columns share the row's width equally.
QWidget* column(QWidget* figure, const QString& label);

// The columns with a one-point divider between each two, `height` high.
QWidget* body(const QList<QWidget*>& columns, int height);

// Makes `row` one element for assistive tools, read as `label`.
void readAsOne(QWidget& row, const QString& label);

} // namespace StatisticRow

/*
 * Builds a row of statistics from plain widgets: figures are styled, stacked over their captions
 * in columns, and the columns are joined with dividers. The builders return widgets without a
 * parent, so the caller has to place or own them.
 */
#include "design/StatisticRow.h"

#include "design/TamsoAccessibility.h"
#include "design/TamsoEyebrow.h"
#include "design/TamsoPalette.h"
#include "design/TextColour.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace StatisticRow {

namespace {

class Divider final : public QWidget
{
public:
    Divider()
    {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect().adjusted(0, dividerClearance, 0, -dividerClearance), TamsoPalette::border());
    }
};

} // namespace

// Plain text keeps a figure containing "<" from being taken for markup.
QLabel* styled(QLabel* label, const QFont& font, const QColor& colour)
{
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColour(*label, colour);
    return label;
}

QWidget* column(QWidget* figure, const QString& label)
{
    auto* column = new QWidget;
    // Ignored: each column takes its share, whatever its figure's width.
    column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(figureSpacing);
    // Together with the stretch at the end this splits the spare height evenly, which centres the
    // pair.
    stack->addStretch();
    stack->addWidget(figure, 0, Qt::AlignHCenter);
    stack->addWidget(new TamsoEyebrow(label, TamsoPalette::alpha40()), 0, Qt::AlignHCenter);
    stack->addStretch();
    return column;
}

QWidget* body(const QList<QWidget*>& columns, int height)
{
    auto* body = new QWidget;
    body->setFixedHeight(height);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Dividers go before every column but the first and have no stretch: three columns get two
    // dividers of fixed width.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i > 0)
            row->addWidget(new Divider);
        row->addWidget(columns.at(i), 1);
    }
    return body;
}

void readAsOne(QWidget& row, const QString& label)
{
    row.setAccessibleName(label);
    // The search goes through all descendants, but finds only those present now, so call this once
    // the row is filled.
    for (QWidget* part : row.findChildren<QWidget*>())
        hideFromAssistiveTools(*part);
}

} // namespace StatisticRow

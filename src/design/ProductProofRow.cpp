/*
 * Assembles three captioned columns inside a bordered card, two with counting figures and one with
 * fixed text. Each figure is built from separately styled labels lined up by FirstBaselineLayout,
 * so that signs in smaller type share the number's baseline. The base class starts without content
 * because the columns are made in the constructor body, and setContent() then hands them over
 * together.
 */
#include "design/ProductProofRow.h"

#include "design/CountingStat.h"
#include "design/FigureText.h"
#include "design/FirstBaselineLayout.h"
#include "design/StatisticRow.h"
#include "design/StatisticTexts.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"

#include <QLabel>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Both counts take this long, although one covers 98.75 and the other 799.
constexpr double proofCountSeconds = 0.3;

// Sizes of the compact and the regular row.
struct Sizes
{
    int cardHeight;
    qreal number;
    qreal percent;
    qreal lessThan;
};

constexpr Sizes compactSizes {62, 21, 14, 12};
constexpr Sizes regularSizes {76, 25, 17, 14};

// Adding a part also makes it a child of the new widget, so the parts are deleted with it. The
// widget itself has no parent yet.
QWidget* onOneBaseline(qreal spacing, const QList<QWidget*>& parts)
{
    auto* line = new QWidget;
    auto* layout = new FirstBaselineLayout(spacing, line);
    for (QWidget* part : parts)
        layout->addWidget(part);
    return line;
}

QLabel* text(QStringView value, const QFont& font, const QColor& colour)
{
    return StatisticRow::styled(new QLabel(value.toString()), font, colour);
}

QLabel* percentSign(const Sizes& sizes)
{
    return text(StatisticTexts::percentSign, TamsoType::sans(sizes.percent), TamsoPalette::ink());
}

// A value, with a trailing "%" set smaller in the sans face.
QWidget* metricText(QStringView value, const Sizes& sizes)
{
    // Only a final percent sign is split off: "40%" becomes "40" in the display face and a smaller
    // "%" with no gap, while other text stays one label.
    if (!value.endsWith(StatisticTexts::percentSign))
        return text(value, TamsoType::display(sizes.number), TamsoPalette::ink());
    return onOneBaseline(
        0, {text(value.chopped(1), TamsoType::display(sizes.number), TamsoPalette::ink()), percentSign(sizes)});
}

} // namespace

ProductProofRow::ProductProofRow(bool compact, const Clock& clock, Scheduler& scheduler, QWidget* parent)
    : GridFrame(true, nullptr, parent)
{
    const Sizes& sizes = compact ? compactSizes : regularSizes;
    // The captures are references, which is enough because the lambda is called only within this
    // constructor.
    const auto counting = [&](double from, double to, CountingStat::Format format) {
        return StatisticRow::styled(new CountingStat(from, to, proofCountSeconds, std::move(format), clock, scheduler),
                                    TamsoType::display(sizes.number), TamsoPalette::ink());
    };

    // The error rate counts down from 100.00 to 1.25.
    QLabel* errorRate = counting(100, 1.25, [](double value) { return FigureText::fixed(value, 2); });
    errorRate->setObjectName(u"errorRate"_s);
    QWidget* errorRateFigure = onOneBaseline(1, {errorRate, percentSign(sizes)});

    // The latency counts down from 999 ms to 200 ms.
    QLabel* latency = counting(999, 200, [](double value) {
        // Rounding first sends halves away from zero: 200.5 shows as 201, where fixed() alone
        // would round the tie to the even 200.
        return FigureText::fixed(std::round(value), 0) + StatisticTexts::millisecondsSuffix.toString();
    });
    latency->setObjectName(u"latency"_s);
    QWidget* latencyFigure = onOneBaseline(
        5, {text(StatisticTexts::lessThanSign, TamsoType::display(sizes.lessThan), TamsoPalette::alpha56()), latency});

    setContent(StatisticRow::body({StatisticRow::column(errorRateFigure, StatisticTexts::benchmarkWer.toString()),
                                   StatisticRow::column(latencyFigure, StatisticTexts::liveStreaming.toString()),
                                   StatisticRow::column(metricText(StatisticTexts::processedIn, sizes),
                                                        StatisticTexts::contentProcessing.toString())},
                                  sizes.cardHeight));
    StatisticRow::readAsOne(*this, StatisticTexts::proofReadOut.toString());
}

/*
 * Turns a word total and a dictation time into three figures: words, minutes saved and pace. The
 * constructor works out the end values once and hands each counting figure its end value with one
 * of the static text functions as its format. Those functions therefore have to suit the values
 * passed on the way up from 0, not just the final one.
 */
#include "design/UsageStatsRow.h"

#include "design/CountingStat.h"
#include "design/FigureText.h"
#include "design/StatisticRow.h"
#include "design/StatisticTexts.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double statsCountSeconds = 0.3;
constexpr qreal figureSize = 21;

QLabel* figure(QLabel* label)
{
    return StatisticRow::styled(label, TamsoType::display(figureSize), TamsoPalette::ink());
}

} // namespace

UsageStatsRow::UsageStatsRow(qint64 words, double seconds, const Clock& clock, Scheduler& scheduler, QWidget* parent)
    : GridFrame(true, nullptr, parent)
{
    // A hand-edited total may be anything; what is not a number counts as none.
    if (!std::isfinite(seconds))
        seconds = 0;
    const double total = double(words);
    // 3800 words in 1800 seconds would take 100 minutes to type and took 30 to speak, so 70 are
    // saved. Speaking slower than the typing speed gives 0, not a negative saving.
    const double saved = std::max(0.0, total / typingWordsPerMinute - seconds / 60);

    const auto counting = [&](double to, CountingStat::Format format) {
        return figure(new CountingStat(0, to, statsCountSeconds, std::move(format), clock, scheduler));
    };
    QLabel* wordsFigure = counting(total, wordsText);
    QLabel* savedFigure = counting(saved, savedText);
    // The threshold also keeps zero and negative times out of the division. With 3800 words in
    // 1800 seconds the pace is 3800 / 30, rounded to 127; below 30 seconds a plain label stands
    // there and nothing counts.
    QLabel* paceFigure = seconds >= shortestPacedSeconds ? counting(std::round(total / (seconds / 60)), paceText)
                                                         : figure(new QLabel(StatisticTexts::noPace.toString()));
    wordsFigure->setObjectName(u"words"_s);
    savedFigure->setObjectName(u"saved"_s);
    paceFigure->setObjectName(u"pace"_s);

    setContent(StatisticRow::body({StatisticRow::column(wordsFigure, StatisticTexts::wordsDictated.toString()),
                                   StatisticRow::column(savedFigure, StatisticTexts::savedVsTyping.toString()),
                                   StatisticRow::column(paceFigure, StatisticTexts::wordsAMinute.toString())},
                                  cardHeight));
    StatisticRow::readAsOne(*this, QLocale().toString(words) + StatisticTexts::wordsDictatedSuffix.toString());
}

QString UsageStatsRow::wordsText(double words)
{
    return FigureText::groupedWhole(words);
}

QString UsageStatsRow::savedText(double minutes)
{
    // The unit follows the size: 0.5 gives the text for under a minute, 42.4 gives 42 minutes and
    // 90 gives 1.5 hours. A figure counting up to 90 can pass through all three.
    if (minutes < 1)
        return StatisticTexts::underAMinute.toString();
    if (minutes < 60)
        return FigureText::fixed(std::round(minutes), 0) + StatisticTexts::minutesSuffix.toString();
    return FigureText::fixed(minutes / 60, 1) + StatisticTexts::hoursSuffix.toString();
}

QString UsageStatsRow::paceText(double wordsPerMinute)
{
    // Adding 0 turns the −0 of a rounded small negative into 0.
    return FigureText::fixed(std::round(wordsPerMinute) + 0.0, 0);
}

#pragma once

#include "design/GridFrame.h"

class Clock;
class Scheduler;

// The user's dictation totals in three columns that count into place: words
// dictated, time saved against typing, words a minute.
class UsageStatsRow : public GridFrame
{
    Q_OBJECT

public:
    static constexpr int cardHeight = 62;
    // The typing speed the saving is measured against, in words a minute.
    static constexpr double typingWordsPerMinute = 38;
    // Below this many seconds the pace is not shown.
    static constexpr double shortestPacedSeconds = 30;

    // `seconds` that is not a number or infinite counts as 0.
    UsageStatsRow(qint64 words, double seconds, const Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr);

    // The texts of a shown value of each column.
    static QString wordsText(double words);
    static QString savedText(double minutes);
    static QString paceText(double wordsPerMinute);
};

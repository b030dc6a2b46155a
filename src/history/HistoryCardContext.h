#pragma once

class Clock;
class IcuDateFormatter;
class HistoryViewModel;
class QRandomGenerator;
class Scheduler;

// What every card of the history window works with; all of it outlives the cards.
struct HistoryCardContext
{
    HistoryViewModel& model;
    // The cards' date line (IcuDateFormatter::dateLineSkeleton).
    const IcuDateFormatter& dates;
    // The buttons' motion and the scrambled titles.
    const Clock& clock;
    Scheduler& scheduler;
    QRandomGenerator& random;
};

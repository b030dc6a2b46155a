#pragma once

#include "design/GridFrame.h"

class Clock;
class Scheduler;

// Three product figures that count into place: the benchmark word error
// rate, the live-streaming latency and where content is processed.
class ProductProofRow : public GridFrame
{
    Q_OBJECT

public:
    ProductProofRow(bool compact, const Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr);
};

#pragma once

#include <QList>
#include <QRect>

// Which part of the X screen a meeting's movie records, from the monitors
// RandR lists: the primary one, cut to the screen, else the whole screen.
namespace PrimaryMonitor {

struct Monitor
{
    QRect area;
    bool primary = false;
};

QRect recordedArea(QRect screen, const QList<Monitor>& monitors);

} // namespace PrimaryMonitor

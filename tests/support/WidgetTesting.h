#pragma once

#include "SettleEvents.h"
#include "design/TamsoSwitch.h"
#include "design/TamsoToggleRow.h"

#include <QAbstractButton>
#include <QColor>
#include <QPalette>
#include <QTest>
#include <QWidget>

// Small helpers for tests that use a window as its user does.

// The colour a label's text is drawn in.
inline QColor textColour(const QWidget* widget)
{
    return widget->palette().color(QPalette::WindowText);
}

// The switch of `row`, pressed as the user presses it, and what it started let run.
inline void press(TamsoToggleRow* row)
{
    QTest::mouseClick(row->findChild<TamsoSwitch*>(), Qt::LeftButton);
    settleEvents();
}

inline void press(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    settleEvents();
}

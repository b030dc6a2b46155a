#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>

class TamsoSegmentedControl;

// The segmented control as assistive tools see it: a tab list with one tab per
// segment. The segments are no widgets, so their interfaces are made here and
// live as long as this one.
class TamsoSegmentedControlAccessible : public QAccessibleWidget
{
public:
    explicit TamsoSegmentedControlAccessible(TamsoSegmentedControl* control);
    ~TamsoSegmentedControlAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    TamsoSegmentedControl* control() const;

    mutable QList<QAccessible::Id> m_segments; // 0 until asked for
};

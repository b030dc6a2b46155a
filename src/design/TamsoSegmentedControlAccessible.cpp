/*
 * Exposes the control as a tab list whose children are created on demand. m_segments has one id
 * per option, counted at construction, with 0 for a child not yet requested; child() fills it in
 * and later calls return the same interface.
 */
#include "design/TamsoSegmentedControlAccessible.h"

#include "design/TamsoSegmentAccessible.h"
#include "design/TamsoSegmentedControl.h"

TamsoSegmentedControlAccessible::TamsoSegmentedControlAccessible(TamsoSegmentedControl* control)
    : QAccessibleWidget(control, QAccessible::PageTabList)
    , m_segments(control->options().size(), 0)
{
}

TamsoSegmentedControlAccessible::~TamsoSegmentedControlAccessible()
{
    // Children are registered by this object, so it also removes them, skipping those never
    // created.
    for (const QAccessible::Id id : std::as_const(m_segments)) {
        if (id != 0)
            QAccessible::deleteAccessibleInterface(id);
    }
}

TamsoSegmentedControl* TamsoSegmentedControlAccessible::control() const
{
    return static_cast<TamsoSegmentedControl*>(widget());
}

int TamsoSegmentedControlAccessible::childCount() const
{
    return int(m_segments.size());
}

QAccessibleInterface* TamsoSegmentedControlAccessible::child(int index) const
{
    if (index < 0 || index >= m_segments.size())
        return nullptr;
    QAccessible::Id& id = m_segments[index];
    if (id == 0)
        id = QAccessible::registerAccessibleInterface(new TamsoSegmentAccessible(control(), index));
    return QAccessible::accessibleInterface(id);
}

int TamsoSegmentedControlAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (int index = 0; index < m_segments.size(); ++index) {
        // A segment without an id has no interface yet, so it cannot be the child asked about.
        if (m_segments.at(index) != 0 && QAccessible::accessibleInterface(m_segments.at(index)) == child)
            return index;
    }
    return -1;
}

QAccessibleInterface* TamsoSegmentedControlAccessible::childAt(int x, int y) const
{
    // Screen coordinates are mapped into the control, where the segment rectangles are. A point in
    // a gap finds no child.
    const QPointF position = control()->mapFromGlobal(QPointF(x, y));
    const QList<QRectF> segments = control()->segmentRects();
    for (int index = 0; index < segments.size(); ++index) {
        if (segments.at(index).contains(position))
            return child(index);
    }
    return nullptr;
}

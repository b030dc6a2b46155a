/*
 * Answers accessibility queries for one segment from a guarded pointer to the control and an
 * index, storing no label, position or selection of its own. Answers therefore follow the
 * control's current state, and once the control is destroyed the pointer is null and isValid()
 * turns false.
 */
#include "design/TamsoSegmentAccessible.h"

#include "design/TamsoSegmentedControl.h"

#include <QWidget>
#include <QWindow>

TamsoSegmentAccessible::TamsoSegmentAccessible(TamsoSegmentedControl* control, int index)
    : m_control(control)
    , m_index(index)
{
}

bool TamsoSegmentAccessible::isValid() const
{
    return m_control && m_index >= 0 && m_index < m_control->options().size();
}

QWindow* TamsoSegmentAccessible::window() const
{
    // Needs only the control, not a valid index, so it checks the pointer alone.
    if (!m_control)
        return nullptr;
    const QWidget* window = m_control->window();
    return window ? window->windowHandle() : nullptr;
}

QAccessibleInterface* TamsoSegmentAccessible::parent() const
{
    return m_control ? QAccessible::queryAccessibleInterface(m_control.data()) : nullptr;
}

QString TamsoSegmentAccessible::text(QAccessible::Text kind) const
{
    if (!isValid() || kind != QAccessible::Name)
        return {};
    return m_control->options().at(m_index).second;
}

QRect TamsoSegmentAccessible::rect() const
{
    if (!isValid())
        return {};
    // Rounds outwards to whole pixels so that a segment at a fractional position is covered
    // completely.
    const QRect segment = m_control->segmentRects().at(m_index).toAlignedRect();
    return QRect(m_control->mapToGlobal(segment.topLeft()), segment.size());
}

QAccessible::State TamsoSegmentAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.selected = m_index == m_control->selectedIndex();
    state.disabled = !m_control->isEnabled();
    state.invisible = !m_control->isVisible();
    return state;
}

void* TamsoSegmentAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast matters because the action interface is a second base class, whose address can
    // differ from that of the object, and a void pointer cannot be adjusted later.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList TamsoSegmentAccessible::actionNames() const
{
    if (!isValid() || !m_control->isEnabled())
        return {};
    return {pressAction()};
}

void TamsoSegmentAccessible::doAction(const QString& actionName)
{
    // A disabled control is not checked for here because activateSegment() ignores the request
    // itself.
    if (isValid() && actionName == pressAction())
        m_control->activateSegment(m_index);
}

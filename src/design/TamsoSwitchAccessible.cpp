/*
 * Describes the switch to assistive tools and turns their toggle or press into a click() on the
 * widget, so it takes the same path as the mouse: nextCheckState() emits the request and the
 * checked state waits for setOn().
 */
#include "design/TamsoSwitchAccessible.h"

#include "design/TamsoSwitch.h"

TamsoSwitchAccessible::TamsoSwitchAccessible(TamsoSwitch* control)
    : QAccessibleWidget(control, QAccessible::CheckBox)
{
}

TamsoSwitch* TamsoSwitchAccessible::control() const
{
    return static_cast<TamsoSwitch*>(widget());
}

QString TamsoSwitchAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name && control()->accessibleName().isEmpty())
        return control()->text();
    return QAccessibleWidget::text(kind);
}

QAccessible::State TamsoSwitchAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = control()->isOn();
    return state;
}

QStringList TamsoSwitchAccessible::actionNames() const
{
    QStringList names;
    if (control()->isEnabled())
        names << toggleAction() << pressAction();
    return names + QAccessibleWidget::actionNames();
}

void TamsoSwitchAccessible::doAction(const QString& actionName)
{
    if (actionName == toggleAction() || actionName == pressAction()) {
        // On a disabled switch the action ends here without effect; it is not handed on to the
        // base class.
        if (control()->isEnabled())
            control()->click();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

/*
 * Overrides what QAccessibleWidget would report about a widget, so that nothing of its content
 * reaches assistive tools.
 */
#include "design/DecorationAccessible.h"

DecorationAccessible::DecorationAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::Graphic)
{
}

QString DecorationAccessible::text(QAccessible::Text) const
{
    return {};
}

QAccessible::State DecorationAccessible::state() const
{
    // Starts from an empty state instead of the base class's, so the widget's own flags, such as
    // focusable, are left out.
    QAccessible::State state;
    state.invisible = true;
    return state;
}

void* DecorationAccessible::interface_cast(QAccessible::InterfaceType)
{
    return nullptr;
}

int DecorationAccessible::childCount() const
{
    return 0;
}

QAccessibleInterface* DecorationAccessible::child(int) const
{
    return nullptr;
}

int DecorationAccessible::indexOfChild(const QAccessibleInterface*) const
{
    return -1;
}

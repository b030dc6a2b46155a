#pragma once

#include "platform/linux/eds/GObjectRef.h"

#include <libecal/libecal.h>

// Whether `visit` holds for any property of one kind of a component, in order;
// stops at the first that does.
template<typename Visit>
bool anyProperty(ICalComponent* component, ICalPropertyKind kind, Visit visit)
{
    for (auto property = GObjectRef<ICalProperty>::adopt(i_cal_component_get_first_property(component, kind)); property;
         property = GObjectRef<ICalProperty>::adopt(i_cal_component_get_next_property(component, kind))) {
        if (visit(property.get())) {
            return true;
        }
    }
    return false;
}

// Every property of one kind of a component, in order.
template<typename Visit>
void forEachProperty(ICalComponent* component, ICalPropertyKind kind, Visit visit)
{
    anyProperty(component, kind, [&](ICalProperty* property) {
        visit(property);
        return false;
    });
}

/*
 * Defines the handle's virtual destructor out of line, so GCC and Clang emit its vtable here.
 */
#include "platform/Scheduler.h"

ScheduledTask::~ScheduledTask() = default;

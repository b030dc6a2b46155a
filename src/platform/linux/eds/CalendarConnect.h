#pragma once

#include <functional>

typedef struct _ESource ESource;
typedef struct _EClient EClient;
typedef struct _GCancellable GCancellable;
typedef struct _GError GError;

// Opens the events of a calendar the caller's source registry lists, through
// evolution-data-server's calendar factory. The factory keeps a registry of its
// own, in its own process, which learns of a source committed a moment ago only
// when its main loop has a spare turn; until then it answers that there is no
// such source, and it tells no one when it knows. So that answer is taken for
// "not yet" and the factory is asked again, at growing intervals, for a while.
//
// `done` runs on GLib's default main context with the client (a reference of
// its own to take over) or null and the problem.
using CalendarConnected = std::function<void(EClient* client, const GError* error)>;
void connectCalendar(ESource* source, GCancellable* cancellable, CalendarConnected done);

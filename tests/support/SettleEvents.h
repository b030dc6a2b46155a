#pragma once

#include <QCoreApplication>
#include <QEvent>

// Lets a window's work that waits on the event loop run, as it would between
// two things a user does: layout passes, queued calls, deferred deletions and
// the answers of finished workers.
inline void settleEvents()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

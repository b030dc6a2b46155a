#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// The desktop's own notices (the bubbles a notification daemon shows), for what
// the app tells the user where no tray can show it. Main thread only.
class DesktopNotifications
{
public:
    virtual ~DesktopNotifications() = default;

    // Shows a notice titled `title` with `body` as plain text. True once the
    // desktop took it; false where nothing shows notices (no service, or it
    // refused or did not answer).
    virtual QCoro::Task<bool> notify(QString title, QString body) = 0;
};

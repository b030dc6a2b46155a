#pragma once

#include <QFuture>

// Whether this application may record from a microphone. The answer may take
// a while when the desktop asks the user; later requests answer at once.
class MicrophonePermission
{
public:
    virtual ~MicrophonePermission() = default;

    // Whether access is granted now, without asking; access not yet asked
    // for, refused or restricted reads false.
    virtual bool isGranted() const = 0;
    // Finishes with true when access is granted.
    virtual QFuture<bool> requestAccess() = 0;
};

#pragma once

#include <QFuture>

// Whether this process may read other applications' focused fields and send them
// synthetic keys. Typing and pasting ask first and touch nothing when it says no.
class AccessibilityTrust
{
public:
    virtual ~AccessibilityTrust() = default;

    virtual bool isProcessTrusted() const = 0;
    // The same question without waiting for the desktop's answer: for periodic
    // checks on the GUI thread, which never waits on another process.
    virtual QFuture<bool> askIsProcessTrusted() const { return QtFuture::makeReadyFuture(isProcessTrusted()); }
    // Asks the desktop for that access; called on the user's own click, which is the
    // consent. Returns at once: callers read `isProcessTrusted()` again to learn the
    // outcome. Applications already running may show their fields only after a restart.
    virtual void requestAccess() = 0;
};

#pragma once

#include "platform/AccessibilityTrust.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QPointer>

class X11Display;

// Trusted means both halves of what typing into other applications needs: an X
// display with the XTEST extension, to send keys, and the desktop's assistive-
// technology bus turned on, so that applications publish their focused field and
// its selection. Without the bus Qt, Chromium and Electron apps publish nothing and
// a selection would be typed over. Without a display (a Wayland-only session, or
// the server gone) nothing is typed blindly.
class X11AccessibilityTrust final : public AccessibilityTrust
{
public:
    explicit X11AccessibilityTrust(X11Display* display, const QDBusConnection& bus = QDBusConnection::sessionBus());

    bool isProcessTrusted() const override;
    // The bus launcher asked without blocking; a launcher that is missing or
    // does not answer in time reads as off.
    QFuture<bool> askIsProcessTrusted() const override;
    // Turns the bus on; the bus launcher keeps the desktop's own accessibility
    // setting in step.
    void requestAccess() override;

private:
    bool isAccessibilityBusOn() const;
    QDBusMessage statusQuery() const;
    static bool busOnIn(const QDBusMessage& reply);

    QPointer<X11Display> m_display;
    bool m_hasXTest = false;
    QDBusConnection m_bus;
};

#pragma once

#include "insertion/InsertionProbe.h"
#include "insertion/ProbeLog.h"
#include "insertion/TargetApplicationTracker.h"
#include "insertion/TextInsertionService.h"
#include "platform/linux/desktop/QtClipboard.h"
#include "platform/linux/desktop/QtScheduler.h"
#include "platform/linux/desktop/SystemClock.h"
#include "platform/linux/x11/X11AccessibilityTrust.h"
#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11KeySynth.h"
#include "platform/linux/x11/X11WindowSystem.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

// The insertion service and tracker on the real X11 backends of one display (the
// test's own, or `name`), with the focused-element port the test brings. Unless told
// otherwise the stack allows access as a user does (it turns the accessibility bus
// of `bus` on), so on a display with XTEST it is trusted once constructed.
struct X11InsertionStack
{
    enum class Access { allowed, asTheDesktopHasIt };

    X11InsertionStack(FocusedElement& focus, const QByteArray& name = {}, Access access = Access::allowed,
                      const QDBusConnection& bus = QDBusConnection::sessionBus())
        : display(X11Display::open(name))
        , trust(display.get(), bus)
        , windows(display.get())
        , keys(display.get(), clock, scheduler)
        , service({trust, windows, focus, keys, clipboard, primarySelection, scheduler, probe, probeLog})
    {
        if (!display || access != Access::allowed)
            return;
        trust.requestAccess();
        // The bus launcher may have to be started first.
        for (QDeadlineTimer deadline(10000); !trust.isProcessTrusted() && !deadline.hasExpired();)
            QThread::msleep(20);
    }

    QTemporaryDir logs;
    std::unique_ptr<X11Display> display;
    SystemClock clock;
    QtScheduler scheduler;
    X11AccessibilityTrust trust;
    X11WindowSystem windows;
    X11KeySynth keys;
    QtClipboard clipboard;
    QtClipboard primarySelection {QClipboard::Selection};
    InsertionProbe probe;
    ProbeLog probeLog {logs.filePath(QStringLiteral("caret-probe.log"))};
    TextInsertionService service;
};

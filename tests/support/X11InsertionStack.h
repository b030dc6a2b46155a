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

#include <QTemporaryDir>

#include <memory>

// The insertion service and tracker on the real X11 backends of one display (the
// test's own, or `name`), with the focused-element port the test brings.
struct X11InsertionStack
{
    X11InsertionStack(FocusedElement& focus, const QByteArray& name = {})
        : display(X11Display::open(name))
        , trust(display.get())
        , windows(display.get())
        , keys(display.get(), clock, scheduler)
        , service({trust, windows, focus, keys, clipboard, primarySelection, scheduler, probe, probeLog})
    {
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

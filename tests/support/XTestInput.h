#pragma once

#include "platform/linux/x11/X11Display.h"

#include <QPoint>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// The user's hands on a test's X server, through XTest: what the server does
// with them (focus, stacking, which window gets the click) is its own.
namespace XTestInput {

// Presses and releases the key that types `symbol`.
inline void typeKey(X11Display& display, KeySym symbol)
{
    Display* x = display.handle();
    const KeyCode code = XKeysymToKeycode(x, symbol);
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    display.sync();
}

// Moves the pointer to `global` and clicks the left button there, with the
// pauses a hand leaves between them.
inline void clickAt(X11Display& display, QPoint global)
{
    Display* x = display.handle();
    XTestFakeMotionEvent(x, -1, global.x(), global.y(), CurrentTime);
    display.sync();
    QTest::qWait(50);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    display.sync();
    QTest::qWait(50);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    display.sync();
}

} // namespace XTestInput

#pragma once

#include <QObject>

#include <memory>

// One shortcut taken from the desktop. Emits `activated` each time the shortcut fires;
// destroying it gives back everything it took, so the same shortcut can be taken again.
class HotKeyGrab : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void activated();
};

// The shortcuts of the whole desktop session, seen while other applications are in
// front. Keys are named by mac virtual key codes, modifiers by Carbon masks and mouse
// buttons by mac button numbers (0 left, 1 right, 2 middle, 3 and up further buttons),
// the terms the stored shortcut is written in.
class HotKeyGrabber
{
public:
    enum class Refusal {
        // Another application holds the shortcut, this keyboard has no such key, or
        // there is no desktop to take it from.
        Unavailable,
        // The desktop does not let us watch its input.
        NoInputAccess,
    };

    // A grab, or the reason there is none.
    struct Result
    {
        std::unique_ptr<HotKeyGrab> grab;
        Refusal refusal = Refusal::Unavailable; // when `grab` is null
    };

    virtual ~HotKeyGrabber() = default;

    // The key with exactly these modifiers (Caps Lock and Num Lock do not matter). Fires
    // once per press: a key held down, which repeats, fires once. The focused application
    // never gets the press.
    virtual Result grabKeyCombo(quint32 macKeyCode, quint32 carbonModifiers) = 0;
    // A modifier key pressed and released alone: fires on the release, unless another
    // key was pressed or another modifier changed while it was down. Nothing is taken
    // away from the applications.
    virtual Result watchModifierKey(quint32 macKeyCode) = 0;
    // Fires on each press of the button; the window under the pointer sees neither the
    // press nor the release. The left and right buttons are never taken: a grab of
    // them never fires.
    virtual Result grabMouseButton(int buttonNumber) = 0;
};

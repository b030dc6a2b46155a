#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// A key and its modifiers as the stored shortcut data has them: the other
// platform's virtual key code and modifier flags. Backends translate them.
struct KeyChord
{
    quint16 virtualKey = 0;
    quint64 modifierFlags = 0;

    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

// Synthetic keyboard input to whatever holds the keyboard focus.
class KeySynth
{
public:
    // The command flag of KeyChord::modifierFlags.
    static constexpr quint64 commandFlag = 0x100000;

    virtual ~KeySynth() = default;

    // Types `text` so that it arrives exactly as it stands, whatever the keyboard
    // layout and whatever modifiers the user holds ("\n" as Return, "\t" as Tab).
    // True when every character was sent; false when some could not be (what came
    // before them was sent).
    virtual QCoro::Task<bool> typeText(QString text) = 0;
    // Presses and releases the chord's key with its modifiers held. False when
    // the keys could not be sent.
    virtual QCoro::Task<bool> postChord(KeyChord chord) = 0;
};

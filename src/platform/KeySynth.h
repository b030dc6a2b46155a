#pragma once

#include "platform/CancellationToken.h"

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

// Typing was cancelled part-way: the first `typedUnits` UTF-16 code units of the
// text were sent, nothing after them.
class TypingCancelled : public OperationCancelled
{
public:
    explicit TypingCancelled(qsizetype typedUnits)
        : m_typedUnits(typedUnits)
    {
    }
    qsizetype typedUnits() const { return m_typedUnits; }

private:
    qsizetype m_typedUnits;
};

// Synthetic keyboard input to whatever holds the keyboard focus.
class KeySynth
{
public:
    // Flags of KeyChord::modifierFlags.
    static constexpr quint64 shiftFlag = 0x20000;
    static constexpr quint64 commandFlag = 0x100000;
    // Virtual keys of KeyChord::virtualKey.
    static constexpr quint16 vKey = 9;
    static constexpr quint16 insertKey = 114; // Help, where PC keyboards have Insert

    virtual ~KeySynth() = default;

    // Types `text` so that it arrives exactly as it stands, whatever the keyboard
    // layout and whatever modifiers the user holds ("\n" as Return, "\t" as Tab).
    // Other control characters are never typed: they would act as key chords.
    // True when every character was sent; false when some could not be (what came
    // before them was sent). `cancellation` is checked after every wait and before
    // any key goes out: once cancelled, nothing more is sent and TypingCancelled
    // says how much was.
    virtual QCoro::Task<bool> typeText(QString text, CancellationToken cancellation) = 0;
    // Presses and releases the chord's key with its modifiers held. False when
    // the keys could not be sent; OperationCancelled when cancelled before they were.
    virtual QCoro::Task<bool> postChord(KeyChord chord, CancellationToken cancellation) = 0;
};

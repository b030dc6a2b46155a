#pragma once

#include "platform/Clock.h"
#include "platform/KeySynth.h"
#include "platform/Scheduler.h"
#include "platform/linux/x11/X11Keymap.h"

#include <QHash>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class X11Display;

// Types through XTest on the app's own X connection. Characters on the active
// layout are typed with their keys (plus Shift or the third-level shift when
// needed); any other character is lent a key code that has no symbol: the key is
// mapped to the character and pressed. Modifiers the user holds are taken into
// account rather than released, so nothing is left pressed or let go behind the
// user's back; Caps Lock is lifted while typing and set again afterwards.
//
// Lent keys stay lent while typing goes on, so a text with a few foreign characters
// changes the keymap once. Other clients fetch a changed keymap only when they
// handle its notice, which may be well after the key events we sent before the
// change: a lent key is therefore lent to another character only once it has not
// been pressed for `lentKeyRestTime`, and all are given back once typing has been
// idle for `lentKeyReturnDelay`. Then the keymap is as it was.
class X11KeySynth final : public KeySynth
{
public:
    // Measured against the test target (a Qt application): 10 ms suffice when the
    // machine is idle; with four sanitizer builds typing at once 50 ms did not, 100 ms did;
    // a sanitizer build of the target on two cores with four busy processes beside it
    // once took longer than 150 ms. A text pauses this long only where it needs more
    // lent keys than there are spare key codes.
    static constexpr std::chrono::milliseconds lentKeyRestTime {300};
    // Giving back holds nothing up, so it waits much longer than needed.
    static constexpr std::chrono::milliseconds lentKeyReturnDelay {1000};
    // While Control, Alt or Super is held (the user still holding the shortcut),
    // typed letters would be shortcuts: typing waits for them this long, looking
    // this often, and fails if they stay down.
    static constexpr std::chrono::milliseconds modifierReleaseTimeout {1000};
    static constexpr std::chrono::milliseconds modifierPollInterval {10};

    // `display` may be null (no X server): everything then fails.
    X11KeySynth(X11Display* display, const Clock& clock, Scheduler& scheduler);
    ~X11KeySynth() override;

    QCoro::Task<bool> typeText(QString text, CancellationToken cancellation) override;
    QCoro::Task<bool> postChord(KeyChord chord, CancellationToken cancellation) override;

private:
    struct Step;
    struct LentKey
    {
        unsigned long keysym = 0;
        std::chrono::nanoseconds lastPressed {0};
    };
    class KeyboardState;

    bool usable() const;
    // The keymap once no modifier that would change what the keys mean is held (only
    // Shift and the level shifts may stay when `allowLevelModifiers`); nothing on
    // time-out, without a display or once cancelled.
    QCoro::Task<std::optional<X11Keymap>> keymapWhenFree(bool allowLevelModifiers, CancellationToken cancellation);
    // Maps each key code to its keysym (or none) in one change, so other clients
    // fetch the keymap once.
    bool remap(const QList<std::pair<unsigned int, unsigned long>>& keys);
    bool pressSteps(const QList<Step>& steps, const X11Keymap& keymap);
    void giveBackLentKeys();

    QPointer<X11Display> m_display;
    const Clock& m_clock;
    Scheduler& m_scheduler;
    QHash<unsigned int, LentKey> m_lent;
    std::unique_ptr<ScheduledTask> m_giveBack;
};

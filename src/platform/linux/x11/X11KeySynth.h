#pragma once

#include "platform/Clock.h"
#include "platform/KeySynth.h"
#include "platform/Scheduler.h"
#include "platform/linux/x11/X11Keymap.h"
#include "platform/linux/x11/X11WindowPing.h"

#include <QHash>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class X11Display;

// Types through XTest on the app's own X connection. Characters on the active
// layout are typed with their keys (plus Shift or the third-level shift when
// needed); any other character is lent a key code that has no symbol: the key is
// mapped to characters, one on each of its levels (plain, Shift, third-level shift,
// both), and pressed at the level that carries it. Modifiers the user holds are taken
// into account rather than released, so nothing is left pressed or let go behind the
// user's back; Caps Lock is lifted while typing and set again afterwards.
//
// Lent keys stay lent while typing goes on, so a text with a few foreign characters
// changes the keymap once, and one with as many as the spare keys have levels (72 on
// the usual desktop) never lends a level twice. Other clients fetch a changed keymap
// only when they handle its notice, which may be well after the key events we sent
// before the change (Qt even handles the notice ahead of key events it has queued): a
// pressed level is therefore lent to another character only once the target has read
// its press. A target that answers the window manager's ping says so: it is pinged
// after each run of keys, and its answer comes once it has handled them, however late
// that is (typing fails once it answers nothing for `pingSilenceLimit`). Any other target
// is trusted to have read a press `lentKeyRestTime` after it. Keys are given back once
// typing has been idle for `lentKeyReturnDelay` and their presses are read; then the
// keymap is as it was.
class X11KeySynth final : public KeySynth
{
public:
    // For targets that do not answer pings. Measured against the test target (a Qt
    // application): 10 ms suffice when the machine is idle; with four sanitizer builds
    // typing at once 50 ms did not, 100 ms did; a sanitizer build of the target on two
    // cores with four busy processes beside it once took longer than 150 ms. A text
    // pauses this long only where it needs more lent characters at once than the spare
    // keys have levels.
    static constexpr std::chrono::milliseconds lentKeyRestTime {300};
    // A target that answers pings but then answers none for this long has stopped
    // reading its events; desktops call such a window "not responding" after as long.
    static constexpr std::chrono::milliseconds pingSilenceLimit {5000};
    // Lent keys go out in slices of this many characters, each followed by a ping.
    static constexpr qsizetype stepsPerPing = 8;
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
    // The last press of one level of a lent key.
    struct Press
    {
        std::chrono::nanoseconds at {0};
        // The ping sent after it and the window it went to (0: the target takes no pings).
        quint32 ping = 0;
        unsigned long window = 0;
    };
    struct LentKey
    {
        // What the server has on each level; a level not lent carries a copy of one
        // that is, so that no client reads the key as a letter's case pair.
        QList<unsigned long> keysyms;
        // Which levels carry a character of ours (the others are free).
        QList<bool> lent;
        QList<std::optional<Press>> pressed;
    };
    class KeyboardState;

    bool usable() const;
    // The keymap once no modifier that would change what the keys mean is held (only
    // Shift and the level shifts may stay when `allowLevelModifiers`); nothing on
    // time-out, without a display or once cancelled.
    QCoro::Task<std::optional<X11Keymap>> keymapWhenFree(bool allowLevelModifiers, CancellationToken cancellation);
    // The last presses of the levels that `keys` change.
    QList<Press> changedPresses(const QList<std::pair<unsigned int, LentKey>>& keys) const;
    // Until the target has read each of `presses`, and then, if that took a wait, until
    // no modifier that makes letters a shortcut is held (the user may have started one
    // meanwhile); false when the target fell silent, the modifier stayed held or the
    // display is gone (true once cancelled).
    QCoro::Task<bool> pressesRead(QList<Press> presses, CancellationToken cancellation);
    // Whether the target has surely read it: answered the ping sent after it (or gave
    // up answering), or, without pings, rested for `lentKeyRestTime` since.
    bool isRead(const Press& press) const;
    // Until `window` answers `ping`; false when it falls silent or the display is gone
    // first (true once cancelled).
    QCoro::Task<bool> pingAnswered(unsigned long window, quint32 ping, CancellationToken cancellation);
    // Maps each key code to its levels' keysyms (none: no symbol) in one change, so
    // other clients fetch the keymap once.
    bool remap(const QList<std::pair<unsigned int, QList<unsigned long>>>& keys, int type);
    bool pressSteps(const QList<Step>& steps, const X11Keymap& keymap);
    // All of them, or (`all` false) those not pressed for `lentKeyReturnDelay`.
    void giveBackLentKeys(bool all);

    QPointer<X11Display> m_display;
    const Clock& m_clock;
    Scheduler& m_scheduler;
    X11WindowPing m_ping;
    QHash<unsigned int, LentKey> m_lent;
    // The last two slices of lent keys sent to a target that takes pings.
    std::optional<Press> m_olderSlice;
    std::optional<Press> m_newerSlice;
    std::unique_ptr<ScheduledTask> m_giveBack;
};

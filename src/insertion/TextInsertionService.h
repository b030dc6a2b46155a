#pragma once

#include "platform/CancellationToken.h"
#include "platform/Clipboard.h"
#include "platform/FocusedElement.h"
#include "platform/KeySynth.h"
#include "platform/Scheduler.h"
#include "platform/WindowSystem.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class AccessibilityTrust;
class InsertionProbe;
class ProbeLog;

// Puts dictated text into another application: typed key by key into its focused
// field while the user speaks, or pasted with the paste shortcut at the end, the
// user's clipboard put back afterwards. Runs on the main thread; its waits let the
// event loop run, so the panel and the transcript go on meanwhile.
//
// Text from outside is never trusted to be harmless: control characters are dropped
// before anything is typed or pasted (see typeableText()). Nothing is typed or
// pasted while no application is in front (a native Wayland window has the focus,
// say): the last X11 application is no longer what the user looks at.
//
// Failures are TextInsertionError; a cancelled wait throws OperationCancelled.
class TextInsertionService : public QObject
{
    Q_OBJECT

public:
    struct Ports
    {
        AccessibilityTrust& trust;
        WindowSystem& windows;
        FocusedElement& focus;
        KeySynth& keys;
        Clipboard& clipboard;
        // What terminals such as xterm paste from (X11's PRIMARY selection).
        Clipboard& primarySelection;
        Scheduler& scheduler;
        const InsertionProbe& probe;
        ProbeLog& probeLog;
    };

    // Activation is checked this often, this far apart, before the target counts as gone.
    static constexpr int activationChecks = 12;
    static constexpr std::chrono::milliseconds activationCheckInterval {50};
    // How often a paste waiting for another one looks again.
    static constexpr std::chrono::milliseconds pasteWaitInterval {10};
    // The borrowed clipboard goes back once the target itself has read it, and no sooner
    // than pasteReadTime after the paste shortcut (a target may read more than one
    // format); a target that never reads it, or whose reads cannot be told from
    // others', has pasteReadLimit.
    static constexpr std::chrono::milliseconds pasteReadTime {160};
    static constexpr std::chrono::milliseconds pasteReadCheckInterval {20};
    static constexpr std::chrono::milliseconds pasteReadLimit {2000};

    // What became of a live addition.
    enum class LiveAddition {
        typed, // or empty
        heldBackForSelection, // the same field holds a selection, which it would replace
        heldBackForNothingInFront, // no application is in front to bring the target back from
    };

    explicit TextInsertionService(Ports ports, QObject* parent = nullptr);

    // The focused element of that application, or nothing.
    std::optional<AccessibleElement> focusedElement(qint32 processId);

    // Pastes `text` into the application of `processId`: the one-shot delivery at the
    // end of a dictation.
    QCoro::Task<> insert(QString text, std::optional<qint32> processId, CancellationToken cancellation = {});

    // Types `addition` into the focused field of the application of `processId`, or
    // holds it back. `enteredNewField` says the focused field is not the one the
    // previous addition went to. A caller that has just looked up the focused element
    // passes it as `focused`, saving the target a second accessibility round trip on
    // every addition. Cancelled while typing, it throws TypingCancelled, which says
    // how much of the addition was typed.
    using FocusLookup = std::optional<std::optional<AccessibleElement>>; // empty: look it up here
    QCoro::Task<LiveAddition> insertLiveAddition(QString addition, qint32 processId, bool enteredNewField,
                                                 CancellationToken cancellation = {}, FocusLookup focused = {});

    // True while a paste owns the clipboard, from taking it until it is put back.
    // Nobody else writes the clipboard meanwhile.
    bool isKeyboardPasteInFlight() const { return m_keyboardPasteInFlight; }

    // The probe log's line for one live addition.
    static QString probeLine(const QString& applicationName, const QString& addition);

private:
    TextSelectionState selectionState(const AccessibleElement& element);
    // `front` is the application in front now.
    QCoro::Task<> activate(RunningApplication application, std::optional<RunningApplication> front,
                           CancellationToken cancellation);
    QCoro::Task<> paste(QString text, RunningApplication application, CancellationToken cancellation);
    // False when some of the text could not be typed.
    QCoro::Task<bool> typeLiteral(QString text, CancellationToken cancellation);

    Ports m_ports;
    bool m_keyboardPasteInFlight = false;
};

#pragma once

#include <QObject>

#include <functional>
#include <optional>

class SettingsStore;
struct KeyDownEvent;
struct ShortcutConfiguration;

// What the shortcut recorder does with the application's input while it records: events
// in the stored shortcut's terms come in, the first complete trigger is written to the
// settings store's shortcut, and each event is swallowed or passed on.
//
// A key press needs a modifier unless the key may stand alone; one that needs one and has
// none is answered with a beep and recording goes on. A bindable modifier key pressed and
// released with nothing else pressed meanwhile becomes a lone-modifier shortcut; modifier
// changes always pass on; a key that went to a global shortcut still counts as pressed with
// the modifier. A mouse button from the middle one up is recorded and swallowed.
// Escape ends recording and keeps the shortcut. While not recording, everything passes on.
class ShortcutRecording : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool recording READ isRecording NOTIFY recordingChanged)

public:
    enum class Disposition { PassOn, Swallow };

    static constexpr quint16 escapeKeyCode = 53;
    // Buttons below this number (left, right) are the user's clicks, never a shortcut.
    static constexpr int firstRecordedButton = 2;

    ShortcutRecording(SettingsStore& settings, std::function<void()> beep, QObject* parent = nullptr);

    bool isRecording() const { return m_recording; }
    // The bindable modifier key held down since recording began, with nothing else yet.
    std::optional<quint32> heldModifier() const { return m_heldModifier; }

    // Starts afresh: stops first, so a modifier held before counts for nothing.
    void start();
    void stop();

    // A key pressed, other than a modifier key.
    Disposition keyDown(const KeyDownEvent& event);
    // A key pressed that has no mac key code: it cannot be a shortcut.
    Disposition unnamedKeyDown();
    // A modifier key (54 to 63) went down or up: its device flag is set in
    // `modifierFlags` while it is down.
    Disposition flagsChanged(quint32 keyCode, quint64 modifierFlags);
    // A key went down that never reached this application (a global shortcut took it):
    // a modifier held meanwhile was not pressed alone.
    void keyTakenElsewhere();
    // A mouse button other than the left one went down.
    Disposition otherMouseDown(int buttonNumber);

signals:
    void recordingChanged(bool recording);

private:
    void setRecording(bool recording);
    void reject();
    void record(const ShortcutConfiguration& shortcut);

    SettingsStore& m_settings;
    std::function<void()> m_beep;
    bool m_recording = false;
    std::optional<quint32> m_heldModifier;
    bool m_heldWasCombined = false;
};

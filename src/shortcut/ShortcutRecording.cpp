/*
 * Tracks a recording from start() to the first complete trigger, with m_recording gating each
 * handler that answers with a Disposition. m_heldModifier and m_heldWasCombined carry a modifier
 * from its press to its release, since only the release can show that it was used alone. Key,
 * modifier and mouse triggers all end in record(), while a rejected key leaves recording on.
 */
#include "shortcut/ShortcutRecording.h"

#include "core/SettingsStore.h"
#include "core/ShortcutConfiguration.h"
#include "platform/KeyDownEvent.h"

ShortcutRecording::ShortcutRecording(SettingsStore& settings, std::function<void()> beep, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_beep(std::move(beep))
{
}

void ShortcutRecording::start()
{
    stop();
    m_heldModifier.reset();
    m_heldWasCombined = false;
    setRecording(true);
}

void ShortcutRecording::stop()
{
    m_heldModifier.reset();
    setRecording(false);
}

void ShortcutRecording::setRecording(bool recording)
{
    m_recording = recording;
    // Emitted without comparing with the former value, so start() sends false and then true even
    // from idle.
    emit recordingChanged(recording);
}

ShortcutRecording::Disposition ShortcutRecording::keyDown(const KeyDownEvent& event)
{
    if (!m_recording) {
        return Disposition::PassOn;
    }
    if (event.keyCode == escapeKeyCode) {
        stop();
        return Disposition::Swallow;
    }
    // Set before the key is judged: a key that only earns a beep still keeps the held modifier's
    // release from being recorded.
    m_heldWasCombined = true;
    if (const std::optional<ShortcutConfiguration> shortcut = ShortcutConfiguration::fromEvent(event)) {
        record(*shortcut);
    } else {
        reject();
    }
    return Disposition::Swallow;
}

ShortcutRecording::Disposition ShortcutRecording::unnamedKeyDown()
{
    if (!m_recording) {
        return Disposition::PassOn;
    }
    m_heldWasCombined = true;
    reject();
    return Disposition::Swallow;
}

ShortcutRecording::Disposition ShortcutRecording::flagsChanged(quint32 keyCode, quint64 modifierFlags)
{
    if (!m_recording || !ShortcutConfiguration::isBindableModifierKey(keyCode)) {
        return Disposition::PassOn;
    }
    if (modifierFlags & ShortcutConfiguration::deviceFlag(keyCode)) {
        m_heldModifier = keyCode;
        m_heldWasCombined = false;
        return Disposition::PassOn;
    }
    // Must be worked out before the reset below. A modifier already down at start() left no entry
    // here, so its release records nothing.
    const bool releasedAlone = m_heldModifier == keyCode && !m_heldWasCombined;
    m_heldModifier.reset();
    if (releasedAlone) {
        record(ShortcutConfiguration {ShortcutTrigger::modifierKey(keyCode)});
    }
    return Disposition::PassOn;
}

void ShortcutRecording::keyTakenElsewhere()
{
    m_heldWasCombined = true;
}

ShortcutRecording::Disposition ShortcutRecording::otherMouseDown(int buttonNumber)
{
    if (!m_recording || buttonNumber < firstRecordedButton) {
        return Disposition::PassOn;
    }
    record(ShortcutConfiguration {ShortcutTrigger::mouseButton(buttonNumber)});
    return Disposition::Swallow;
}

void ShortcutRecording::reject()
{
    if (m_beep) {
        m_beep();
    }
}

void ShortcutRecording::record(const ShortcutConfiguration& shortcut)
{
    // Recording ends before the store is written, so a directly connected listener of
    // recordingChanged runs ahead of setShortcut().
    stop();
    m_settings.setShortcut(shortcut);
}

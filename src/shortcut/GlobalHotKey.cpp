#include "shortcut/GlobalHotKey.h"

#include "platform/HotKeyGrabber.h"

namespace {

HotKeyGrabber::Result take(HotKeyGrabber& grabber, const std::function<bool()>& isAccessibilityTrusted,
                           const ShortcutTrigger& trigger)
{
    if (const auto* combo = trigger.as<ShortcutTrigger::KeyCombo>()) {
        return grabber.grabKeyCombo(combo->keyCode, combo->modifiers);
    }
    // Watching the desktop's input beyond one key combination needs trust.
    if (!isAccessibilityTrusted()) {
        throw GlobalHotKeyError::needsAccessibility();
    }
    if (const auto* modifier = trigger.as<ShortcutTrigger::ModifierKey>()) {
        return grabber.watchModifierKey(modifier->keyCode);
    }
    return grabber.grabMouseButton(trigger.as<ShortcutTrigger::MouseButton>()->number);
}

} // namespace

GlobalHotKey::GlobalHotKey(HotKeyGrabber& grabber, const std::function<bool()>& isAccessibilityTrusted,
                           ShortcutConfiguration configuration, std::function<void()> action)
    : m_configuration(std::move(configuration))
{
    HotKeyGrabber::Result result = take(grabber, isAccessibilityTrusted, m_configuration.trigger);
    if (!result.grab) {
        throw GlobalHotKeyError(result.refusal == HotKeyGrabber::Refusal::NoInputAccess
                                    ? GlobalHotKeyError::Kind::NeedsAccessibility
                                    : GlobalHotKeyError::Kind::Unavailable);
    }
    m_grab = std::move(result.grab);
    // Queued on the grab: the action never runs inside the grabber's event handling, and
    // one still pending when the listener goes is dropped with it.
    QObject::connect(m_grab.get(), &HotKeyGrab::activated, m_grab.get(), std::move(action), Qt::QueuedConnection);
}

GlobalHotKey::~GlobalHotKey() = default;

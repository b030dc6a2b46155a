#pragma once

#include "core/ShortcutConfiguration.h"
#include "shortcut/GlobalHotKeyError.h"

#include <functional>
#include <memory>

class HotKeyGrab;
class HotKeyGrabber;

// Listens for the one global shortcut while other applications are in front, and calls
// the action each time it fires: a key combination on its press, a lone modifier key on
// its release when nothing else was pressed with it, a mouse button on its press. Every
// firing is a toggle; there is no hold-to-talk.
//
// One listener per registered shortcut. Destroying it gives the shortcut back; to change
// the shortcut, destroy the old listener before creating the new one, so that the same
// key combination can be registered again.
class GlobalHotKey
{
public:
    // Registers the shortcut with `grabber`. A lone modifier key or a mouse button needs
    // Accessibility trust, asked of `isAccessibilityTrusted` now and not again. Throws
    // GlobalHotKeyError; on a throw nothing stays registered. `action` always runs later
    // from the event loop, never inside the grabber's own event handling.
    GlobalHotKey(HotKeyGrabber& grabber, const std::function<bool()>& isAccessibilityTrusted,
                 ShortcutConfiguration configuration, std::function<void()> action);
    ~GlobalHotKey();

    Q_DISABLE_COPY_MOVE(GlobalHotKey)

    const ShortcutConfiguration& configuration() const { return m_configuration; }

private:
    ShortcutConfiguration m_configuration;
    std::unique_ptr<HotKeyGrab> m_grab;
};

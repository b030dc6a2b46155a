#pragma once

#include "platform/FocusedElement.h"
#include "platform/linux/atspi/AtspiStallGuard.h"

#include <QHash>

#include <chrono>

struct _AtspiAccessible;
struct _AtspiEvent;
struct _AtspiEventListener;

// Focused elements and selections of other applications through AT-SPI, the Linux
// desktop's accessibility bus. The element each application last reported as
// focused is remembered from its focus events; when that one has lost the focus
// (or none was reported yet), a bounded walk of the application's tree looks for it.
//
// Every call waits at most `callTimeout` for the application: a busy application
// answers "unknown" rather than holding up the dictation.
class AtspiFocusedElement final : public FocusedElement
{
public:
    // AT-SPI's own defaults (0.8 s, and no limit during an application's first 15 s)
    // would stall typing, and the caret glow's ten looks a second, behind one slow
    // application. The setting is the process's: one value for every reader.
    static constexpr std::chrono::milliseconds callTimeout {120};
    // The fallback walk gives up after this many elements.
    static constexpr int walkLimit = 400;

    AtspiFocusedElement();
    ~AtspiFocusedElement() override;

    // False when the accessibility bus could not be reached; every lookup then finds nothing.
    bool isConnected() const { return m_connected; }

    std::optional<AccessibleElement> focusedElement(qint32 processId) override;
    TextSelectionState selectionState(const AccessibleElement& element) override;

    // The element that last gained the focus in any application, while it still holds it.
    std::optional<AccessibleElement> latestFocusGain();

    // Shared with the other readers of this bus, so a hung application costs one
    // time-out per pass whoever asks.
    AtspiStallGuard& stallGuard() { return m_guard; }
    // For tests: focus gains seen, and walks of an application's tree made.
    int focusGains() const { return m_focusGains; }
    int walks() const { return m_walks; }

    static QString busNameOf(_AtspiAccessible* accessible);
    static AccessibleElement elementOf(_AtspiAccessible* accessible);

private:
    static void onFocusEvent(_AtspiEvent* event, void* self);
    _AtspiAccessible* applicationOf(qint32 processId);
    bool holdsFocus(_AtspiAccessible* accessible);

    bool m_connected = false;
    _AtspiEventListener* m_listener = nullptr;
    // Per application bus name, the element last reported focused (a reference held).
    QHash<QString, std::shared_ptr<void>> m_lastFocused;
    std::shared_ptr<void> m_latestGain;
    AtspiStallGuard m_guard {callTimeout};
    int m_focusGains = 0;
    int m_walks = 0;
};

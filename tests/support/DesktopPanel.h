/*
 * Puts together a real RecordingPanelWindow and the NotchPanelController that drives it. The
 * caller supplies the settings, audio sources, probe and timing as Parts; screens, pointer and
 * compositor belong to DesktopPanel. make() hands the window over to the controller and keeps a
 * plain pointer, through which a test can look at what is on screen.
 */
#pragma once

#include "overlay/NotchPanelController.h"
#include "overlay/RecordingPanelWindow.h"
#include "platform/linux/desktop/QtPointerState.h"
#include "platform/linux/desktop/QtScreenLayout.h"
#include "platform/linux/x11/X11CompositingManager.h"

#include <memory>

// Forward declarations are enough, as these two appear here only by reference and by pointer.
class AudioSourceDirectory;
class X11Display;

// The recording panel as the app builds it, on the test's desktop: its real
// window on the screens Qt knows, the pointer as Qt sees it, and whether a
// compositing manager owns the display's selection.
class DesktopPanel
{
public:
    // Owns nothing but `actions`, which make() moves into the window. The rest are references to
    // objects the caller keeps alive.
    struct Parts
    {
        SettingsStore& settings;
        AudioSourceDirectory& sources;
        OverlayActions actions;
        WindowSystem& windows;
        const InsertionProbe& probe;
        ProbeLog& probeLog;
        const Clock& clock;
        Scheduler& scheduler;
    };

    explicit DesktopPanel(X11Display* display)
        : m_compositor(display)
    {
    }

    std::unique_ptr<NotchPanelController> make(OverlayModel& model, Parts parts)
    {
        // Window and controller get the same model, settings, clock and scheduler, so both act on
        // one state and one time.
        auto owned = std::make_unique<RecordingPanelWindow>(DictationOverlayView::Dependencies {
            .model = model,
            .settings = parts.settings,
            .catalog = AudioDeviceCatalog(parts.sources),
            .actions = std::move(parts.actions),
            .clock = parts.clock,
            .scheduler = parts.scheduler,
        });
        // Has to be taken before the move below, which leaves `owned` null. A second make()
        // replaces it, and it dangles once the controller has destroyed the window.
        window = owned.get();
        return std::make_unique<NotchPanelController>(model, NotchPanelController::Dependencies {
                                                                 .settings = parts.settings,
                                                                 .window = std::move(owned),
                                                                 .screens = m_screens,
                                                                 .windows = parts.windows,
                                                                 .pointer = m_pointer,
                                                                 .compositor = m_compositor,
                                                                 .probe = parts.probe,
                                                                 .probeLog = parts.probeLog,
                                                                 .clock = parts.clock,
                                                                 .scheduler = parts.scheduler,
                                                             });
    }

    // The same object the controllers are given, so a test can ask it what they would be told.
    const CompositingManager& compositor() const { return m_compositor; }
    // The last one made; owned by its controller.
    RecordingPanelWindow* window = nullptr;

private:
    QtScreenLayout m_screens;
    QtPointerState m_pointer;
    X11CompositingManager m_compositor;
};

/*
 * Builds a real `NotchPanelController` on top of fake platform pieces, so a test can steer its
 * surroundings and watch its window. The fakes are members that the test changes directly, while
 * the model, settings, window system, probe and clock come from the caller. `make()` creates the
 * window, keeps a plain pointer to it and hands everything to the controller.
 */
#pragma once

#include "FakePanelWindow.h"
#include "overlay/NotchPanelController.h"
#include "platform/fake/FakeCompositingManager.h"
#include "platform/fake/FakePointerState.h"
#include "platform/fake/FakeScreenLayout.h"
#include "platform/fake/VirtualClock.h"

#include <memory>

// Forward declarations are enough, as `make()` only passes these on by reference.
class InsertionProbe;
class OverlayModel;
class ProbeLog;
class SettingsStore;
class WindowSystem;

// What the recording panel's controller needs beyond the app's services: a
// 1920 × 1080 screen with a 27-pixel bar on top, the pointer, a compositor,
// and a window it records.
struct PanelFakes
{
    // The full screen, then the part left below the bar: 27 + 1053 = 1080.
    FakeScreenLayout screens {{{QRect(0, 0, 1920, 1080), QRect(0, 27, 1920, 1053)}}};
    FakePointerState pointer;
    FakeCompositingManager compositor;
    // Owned by the controller once made.
    FakePanelWindow* window = nullptr;

    std::unique_ptr<NotchPanelController> make(OverlayModel& model, SettingsStore& settings, WindowSystem& windows,
                                               const InsertionProbe& probe, ProbeLog& probeLog, VirtualClock& clock)
    {
        auto owned = std::make_unique<FakePanelWindow>();
        // Taken before the move below empties `owned`. A second `make()` points `window` at the
        // newer panel.
        window = owned.get();
        // The one virtual clock serves as both time source and scheduler, so time and scheduled
        // work stay in step.
        return std::make_unique<NotchPanelController>(model, NotchPanelController::Dependencies {
                                                                 .settings = settings,
                                                                 .window = std::move(owned),
                                                                 .screens = screens,
                                                                 .windows = windows,
                                                                 .pointer = pointer,
                                                                 .compositor = compositor,
                                                                 .probe = probe,
                                                                 .probeLog = probeLog,
                                                                 .clock = clock,
                                                                 .scheduler = clock,
                                                             });
    }
};

#pragma once

#include "FakePanelWindow.h"
#include "meetings/prompt/MeetingPromptController.h"
#include "platform/fake/FakeCompositingManager.h"
#include "platform/fake/FakeScreenLayout.h"
#include "platform/fake/FakeWindowSystem.h"
#include "platform/fake/VirtualClock.h"

#include <memory>

// What a floating meeting card needs beyond the clock: a 1920 × 1080 screen
// with a 27-pixel bar on top, a desktop with no window in front, a
// compositor, and a window it records.
struct CardDesk
{
    explicit CardDesk(VirtualClock& clock)
        : clock(clock)
        , windows(clock)
    {
    }

    FloatingPanel::Context context() { return {screens, windows, compositor, clock, clock}; }

    VirtualClock& clock;
    FakeScreenLayout screens {{{QRect(0, 0, 1920, 1080), QRect(0, 27, 1920, 1053)}}};
    FakeWindowSystem windows;
    FakeCompositingManager compositor;
};

// The prompt's controller on that desk.
struct PromptFakes : CardDesk
{
    using CardDesk::CardDesk;

    // Made at the first show; owned by the controller from then on.
    FakePanelWindow* window = nullptr;

    std::unique_ptr<MeetingPromptController> make()
    {
        return std::make_unique<MeetingPromptController>(MeetingPromptController::Dependencies {
            .makeWindow =
                [this](MeetingPromptModel&, MeetingPromptController&) {
                    auto made = std::make_unique<FakePanelWindow>();
                    window = made.get();
                    return made;
                },
            .context = context(),
        });
    }
};

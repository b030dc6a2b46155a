#pragma once

#include "FakePanelWindow.h"
#include "overlay/CaretGlowController.h"
#include "overlay/CaretLocator.h"
#include "platform/fake/FakeAccessibilityReader.h"
#include "platform/fake/FakeCompositingManager.h"
#include "platform/fake/FakeFocusedElement.h"
#include "platform/fake/FakeScreenLayout.h"

// A caret glow for tests about something else: it runs and hears words as the
// real one does, but finds no target and so never shows its (fake) window.
struct IdleCaretGlow
{
    IdleCaretGlow(const SettingsStore& settings, const Clock& clock, Scheduler& scheduler)
        : controller({
            .settings = settings,
            .locator = locator,
            .targetProcessId = [] { return std::optional<qint32>(); },
            .screens = screens,
            .compositor = compositor,
            .makeWindow = [](CaretGlowModel&) { return std::make_unique<FakePanelWindow>(); },
            .clock = clock,
            .scheduler = scheduler,
        })
    {
    }

    FakeFocusedElement focus;
    FakeAccessibilityReader reader;
    CaretLocator locator {focus, reader};
    FakeScreenLayout screens;
    FakeCompositingManager compositor;
    CaretGlowController controller;
};

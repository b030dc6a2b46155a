#pragma once

#include "ControllerFixture.h"
#include "PromptFakes.h"
#include "SettingsOnDisk.h"
#include "core/TamsoAccountStore.h"
#include "design/FlagImageCache.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/OnboardingWindow.h"
#include "onboarding/OnboardingWindowController.h"
#include "platform/fake/FakeCompositingManager.h"
#include "platform/fake/FakeMicrophonePermission.h"
#include "platform/fake/FakeNativeInputTranslator.h"
#include "platform/fake/FakeSystemSettings.h"
#include "platform/fake/FakeWebAuthSession.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <memory>

// The onboarding window as the app builds it, over the settings on a temporary
// disk, the account store with a browser the test plays, the shared prompt's
// controller on a fake desk, and the dictation controller on the shared fakes
// and virtual time. The window is made on first use, so a test sets the
// permissions it starts with first: by default both are granted and the
// desktop has an accessibility panel.
struct OnboardingFixture : ControllerFixture
{
    OnboardingFixture() = default;
    // With `secrets` in the keyring and `defaultsAtStart` in defaults.json.
    explicit OnboardingFixture(const QMap<QString, QByteArray>& secrets, const QJsonObject& defaultsAtStart = {})
        : disk(secrets, defaultsAtStart)
    {
    }

    ~OnboardingFixture()
    {
        // The polling's last sleep ends while the clock it waits on is still there.
        windows.reset();
        run();
    }

    OnboardingView::Dependencies dependencies()
    {
        return OnboardingView::Dependencies {
            .settings = disk.store,
            .account = account,
            .flags = flags,
            .compositor = compositor,
            .promptAnswers = *prompts,
            .defaults = disk.defaults,
            .microphone = microphone,
            .accessibility = trust,
            .systemSettings = systemSettings,
            .dictationController = [this] { return controllerMade ? &controller : nullptr; },
            .shortcutRecorder =
                {
                    .clock = clock,
                    .scheduler = clock,
                    .random = random,
                    .input = input,
                    .keyboardLayout = nullptr,
                    .beep = {},
                },
            .relaunch = [this] { ++relaunches; },
            .clock = clock,
            .scheduler = clock,
            .random = random,
        };
    }

    // Until the settings know which credentials the keyring holds.
    bool waitForKeychain()
    {
        return QTest::qWaitFor([this] { return disk.store.keychainChecked(); }, 5000);
    }

    OnboardingWindow& window() { return *windows->window(); }
    OnboardingView& view() { return window().view(); }

    // Shown as the shell shows it, with its layout done.
    void open()
    {
        window().show();
        settle();
    }
    void settle()
    {
        for (int round = 0; round < 4; ++round) {
            QCoreApplication::sendPostedEvents();
            run();
        }
    }
    // Presses "Continue" until the page is `step`; the permissions allow it.
    void goTo(int step)
    {
        while (view().step() < step) {
            view().goOn();
            settle();
        }
    }

    SettingsOnDisk disk;
    FakeWebAuthSession browser;
    TamsoAccountStore account {disk.store, disk.defaults, browser, clock, AppInfo::standard()};
    FlagImageCache flags {QStringLiteral(TAMSO_RESOURCE_DIR)};
    FakeCompositingManager compositor;
    PromptFakes promptDesk {clock};
    std::unique_ptr<MeetingPromptController> prompts = promptDesk.make();
    FakeMicrophonePermission microphone;
    FakeSystemSettings systemSettings;
    FakeNativeInputTranslator input;
    QRandomGenerator random {36};
    bool controllerMade = true;
    int relaunches = 0;
    std::unique_ptr<OnboardingWindowController> windows = std::make_unique<OnboardingWindowController>(dependencies());
};

#pragma once

#include "FakeMeetingRecorder.h"
#include "PromptFakes.h"
#include "SettingsOnDisk.h"
#include "SettleEvents.h"
#include "VoiceMeetingsFixture.h"
#include "core/AppUpdater.h"
#include "core/TamsoAccountStore.h"
#include "design/FlagImageCache.h"
#include "design/FontRegistrar.h"
#include "design/WindowPlacement.h"
#include "meetings/IcuDateFormatter.h"
#include "meetings/detection/AppointmentsSync.h"
#include "meetings/detection/CalendarWatch.h"
#include "meetings/notes/MeetingUsage.h"
#include "platform/fake/FakeAccessibilityTrust.h"
#include "platform/fake/FakeAudioSourceDirectory.h"
#include "platform/fake/FakeCalendarEvents.h"
#include "platform/fake/FakeCompositingManager.h"
#include "platform/fake/FakeNativeInputTranslator.h"
#include "platform/fake/FakeSoftwareUpdater.h"
#include "platform/fake/FakeWebAuthSession.h"
#include "settings/AccountPage.h"
#include "settings/CapturePage.h"
#include "settings/MeetingsPage.h"
#include "settings/RorevPage.h"
#include "settings/SettingsRouter.h"
#include "settings/SettingsView.h"
#include "settings/SettingsWindow.h"
#include "settings/SettingsWindowController.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <memory>

// The settings window as the app builds it, on the settings store over a real
// defaults.json, with the machine's own devices, updater and permission played
// by fakes, on virtual time. The Meetings page's meeting store, usage and
// appointments sync are the real ones over the same stores, and reach the
// loopback service once `voice.connect()` has pointed the settings at it; the
// recorder and the desktop's calendars are fakes, dates are written in en_US
// and UTC.
struct SettingsFixture
{
    explicit SettingsFixture(const QMap<QString, QByteArray>& secretsAtStart = {},
                             AudioSourceDirectory* devices = nullptr, const QJsonObject& defaultsAtStart = {},
                             AccessibilityTrust* accessibility = nullptr)
        : disk(secretsAtStart, defaultsAtStart)
        , account(disk.store, disk.defaults, browser, disk.clock, AppInfo::standard())
    {
        AudioSourceDirectory& listed = devices ? *devices : directory;
        auto softwareUpdater = std::make_unique<FakeSoftwareUpdater>();
        fakeUpdater = softwareUpdater.get();
        updater.setController(std::move(softwareUpdater));
        meetingsReady = voice.startOver(disk.store, disk.keychain, account, disk.clock);
        prompts = promptFakes.make();
        usage = std::make_unique<MeetingUsage>(*voice.api, *voice.intelligence);
        appointments = std::make_unique<AppointmentsSync>(AppointmentsSync::Dependencies {
            .api = *voice.api,
            .intelligence = *voice.intelligence,
            .settings = disk.store,
            .recorder = recorder,
            .prompts = *prompts,
            .clock = disk.clock,
            .scheduler = disk.clock,
            .startTimes = startTimes,
        });
        controller = std::make_unique<SettingsWindowController>(SettingsView::Dependencies {
            .settings = disk.store,
            .account = account,
            .updater = updater,
            .router = router,
            .accessibility = accessibility ? *accessibility : static_cast<AccessibilityTrust&>(trust),
            .devices = AudioDeviceCatalog(listed),
            .flags = flags,
            .compositor = compositor,
            .shortcutRecorder =
                {
                    .clock = disk.clock,
                    .scheduler = disk.clock,
                    .random = random,
                    .input = input,
                    .keyboardLayout = nullptr,
                    .beep = [] {},
                },
            .clock = disk.clock,
            .scheduler = disk.clock,
            .random = random,
            .recorder = recorder,
            .meetings = *voice.store,
            .appointments = *appointments,
            .usage = *usage,
            .calendar = calendar,
            .startTimes = startTimes,
            .meetingDates = meetingDates,
            .showMeeting = [this](const QUuid& id) { meetingsShown.append(id); },
            .showHistory = [this] { ++historyShown; },
            .info = AppInfo::standard(),
        });
    }

    ~SettingsFixture()
    {
        // The window waits for listings still on a worker; their callers then
        // find it gone and end.
        controller.reset();
        settle();
    }

    // The window made again over another settings store or updater, with the
    // rest as it was: the pages read those two only as they are built.
    void rebuildOver(SettingsStore& settings, AppUpdater& updater)
    {
        const SettingsView::Dependencies was = view().dependencies();
        controller.reset();
        controller = std::make_unique<SettingsWindowController>(SettingsView::Dependencies {
            .settings = settings,
            .account = was.account,
            .updater = updater,
            .router = was.router,
            .accessibility = was.accessibility,
            .devices = was.devices,
            .flags = was.flags,
            .compositor = was.compositor,
            .shortcutRecorder = was.shortcutRecorder,
            .clock = was.clock,
            .scheduler = was.scheduler,
            .random = was.random,
            .recorder = was.recorder,
            .meetings = was.meetings,
            .appointments = was.appointments,
            .usage = was.usage,
            .calendar = was.calendar,
            .startTimes = was.startTimes,
            .meetingDates = was.meetingDates,
            .showMeeting = was.showMeeting,
            .showHistory = was.showHistory,
            .info = was.info,
        });
    }

    static void registerFonts() { FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR)); }

    SettingsWindow& window() { return *controller->window(); }
    SettingsView& view() { return window().view(); }
    RorevPage& page() { return *view().rorevPage(); }
    CapturePage& capturePage() { return *view().capturePage(); }
    AccountPage& accountPage() { return *view().accountPage(); }
    MeetingsPage& meetingsPage() { return *view().meetingsPage(); }
    SettingsStore& settings() { return disk.store; }
    VirtualClock& clock() { return disk.clock; }

    // As the tray menu shows it: centred, in front.
    void show()
    {
        WindowPlacement::centre(window());
        WindowPlacement::bringToFront(window());
        settle();
    }

    static void settle() { settleEvents(); }

    SettingsOnDisk disk;
    FakeWebAuthSession browser;
    TamsoAccountStore account;
    AppUpdater updater;
    FakeSoftwareUpdater* fakeUpdater = nullptr;
    SettingsRouter router;
    FakeAccessibilityTrust trust {false};
    FakeAudioSourceDirectory directory;
    FlagImageCache flags {QStringLiteral(TAMSO_RESOURCE_DIR)};
    FakeCompositingManager compositor;
    FakeNativeInputTranslator input;
    QRandomGenerator random {33};
    // How often the pages asked for the history window.
    int historyShown = 0;

    VoiceMeetingsFixture voice;
    bool meetingsReady = false;
    FakeMeetingRecorder recorder;
    PromptFakes promptFakes {disk.clock};
    std::unique_ptr<MeetingPromptController> prompts;
    std::unique_ptr<MeetingUsage> usage;
    std::unique_ptr<AppointmentsSync> appointments;
    FakeCalendarEvents calendarEvents;
    CalendarWatch calendar {calendarEvents};
    IcuDateFormatter startTimes {"en_US", QStringLiteral("UTC"), IcuDateFormatter::Style::None,
                                 IcuDateFormatter::Style::Short};
    IcuDateFormatter meetingDates {"en_US", QStringLiteral("UTC"), IcuDateFormatter::dateLineSkeleton};
    // The meetings whose review the pages asked for, in order.
    QList<QUuid> meetingsShown;
    std::unique_ptr<SettingsWindowController> controller;
};

#pragma once

#include "SettingsOnDisk.h"
#include "SettleEvents.h"
#include "core/AppUpdater.h"
#include "core/TamsoAccountStore.h"
#include "design/FlagImageCache.h"
#include "design/FontRegistrar.h"
#include "design/WindowPlacement.h"
#include "platform/fake/FakeAccessibilityTrust.h"
#include "platform/fake/FakeAudioSourceDirectory.h"
#include "platform/fake/FakeNativeInputTranslator.h"
#include "platform/fake/FakeSoftwareUpdater.h"
#include "platform/fake/FakeWebAuthSession.h"
#include "settings/AccountPage.h"
#include "settings/CapturePage.h"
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
// by fakes, on virtual time.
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
        controller = std::make_unique<SettingsWindowController>(SettingsView::Dependencies {
            .settings = disk.store,
            .account = account,
            .updater = updater,
            .router = router,
            .accessibility = accessibility ? *accessibility : static_cast<AccessibilityTrust&>(trust),
            .devices = AudioDeviceCatalog(listed),
            .flags = flags,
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

    static void registerFonts() { FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR)); }

    SettingsWindow& window() { return *controller->window(); }
    SettingsView& view() { return window().view(); }
    RorevPage& page() { return *view().rorevPage(); }
    CapturePage& capturePage() { return *view().capturePage(); }
    AccountPage& accountPage() { return *view().accountPage(); }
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
    FakeNativeInputTranslator input;
    QRandomGenerator random {33};
    // How often the pages asked for the history window.
    int historyShown = 0;
    std::unique_ptr<SettingsWindowController> controller;
};

#pragma once

#include "LoopbackTls.h"
#include "LoopbackVoiceMeetings.h"
#include "core/AppInfo.h"
#include "core/KeychainAccount.h"
#include "core/KeychainStore.h"
#include "core/SettingsStore.h"
#include "core/TamsoAccountStore.h"
#include "meetings/MeetingStore.h"
#include "meetings/notes/MeetingIntelligence.h"
#include "meetings/notes/VoiceMeetingsAPI.h"
#include "platform/AppPaths.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/FakeWebAuthSession.h"
#include "platform/fake/InMemoryUserDefaults.h"
#include "platform/fake/VirtualClock.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The account as stored when the app starts.
struct StoredAccount
{
    bool signedIn = true;
    // The keychain's item; none for no item.
    std::optional<QByteArray> storedToken = QByteArrayLiteral("vdk_0123456789abcdefghijklmnopqrstuvwxyz");
};

// The meeting-notes service as the app reaches it: the real settings, keychain
// (over an in-memory secret store), account link and meeting store (on a
// temporary disk), a network manager that trusts the loopback authority, and
// the loopback service. Time is virtual; the network runs in real time.
struct VoiceMeetingsFixture
{
    static inline const QString token = QStringLiteral("vdk_0123456789abcdefghijklmnopqrstuvwxyz");
    static inline const QString email = QStringLiteral("ana@example.test");

    QTemporaryDir root;
    VirtualClock clock {QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC)};
    InMemoryUserDefaults defaults;
    FakeSecretStore secrets;
    KeychainStore keychain {secrets};
    FakeLoginItems loginItems;
    FakeWebAuthSession browser;
    LoopbackVoiceMeetings server {token};
    TrustingNetworkAccessManager network {QList {LoopbackTls::shared()->authority}};
    // The stores the service runs over: the fixture's own, or a caller's (startOver()).
    SettingsStore* settings = nullptr;
    TamsoAccountStore* account = nullptr;
    std::unique_ptr<MeetingStore> store;
    std::unique_ptr<VoiceMeetingsAPI> api;
    std::unique_ptr<MeetingIntelligence> intelligence;

    // Builds everything over the account as stored, with the loopback
    // service's token endpoint; false when something could not start.
    bool start(StoredAccount stored = StoredAccount())
    {
        if (!root.isValid() || !server.listen())
            return false;
        if (stored.storedToken)
            secrets.seed(KeychainAccount::endpointToken, *stored.storedToken);
        if (stored.signedIn)
            defaults.set(TamsoAccountStore::emailKey, email);
        ownSettings = std::make_unique<SettingsStore>(defaults, keychain, loginItems, QString(), nullptr);
        settings = ownSettings.get();
        if (!QTest::qWaitFor([this] { return settings->keychainChecked(); }, 5000))
            return false;
        settings->setTokenEndpoint(server.tokenEndpoint());
        ownAccount = std::make_unique<TamsoAccountStore>(*settings, defaults, browser, clock, AppInfo {});
        account = ownAccount.get();
        buildService(keychain, clock);
        return true;
    }

    // Builds the service over stores the caller owns, on the caller's clock,
    // as a window that shows it does. It reaches the loopback service once
    // connect() has pointed the settings at it; false when the temporary
    // folder could not be made.
    bool startOver(SettingsStore& callersSettings, KeychainStore& callersKeychain, TamsoAccountStore& callersAccount,
                   VirtualClock& callersClock)
    {
        if (!root.isValid())
            return false;
        settings = &callersSettings;
        account = &callersAccount;
        buildService(callersKeychain, callersClock);
        return true;
    }

    // Listens, and points the settings' token endpoint at the loopback service.
    bool connect()
    {
        if (server.port() == 0 && !server.listen())
            return false;
        settings->setTokenEndpoint(server.tokenEndpoint());
        return true;
    }

    // The endpoint with "%1" for the loopback port.
    void setTokenEndpoint(const QString& endpoint)
    {
        settings->setTokenEndpoint(endpoint.contains(u"%1") ? endpoint.arg(server.port()) : endpoint);
    }

private:
    void buildService(KeychainStore& serviceKeychain, VirtualClock& serviceClock)
    {
        store = std::make_unique<MeetingStore>(AppPaths::underRoot(root.path()), serviceClock, serviceClock);
        api = std::make_unique<VoiceMeetingsAPI>(network, *settings, serviceKeychain, serviceClock, serviceClock);
        intelligence = std::make_unique<MeetingIntelligence>(*api, *store, *account, serviceClock);
    }

    std::unique_ptr<SettingsStore> ownSettings;
    std::unique_ptr<TamsoAccountStore> ownAccount;
};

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
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<TamsoAccountStore> account;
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
        settings = std::make_unique<SettingsStore>(defaults, keychain, loginItems, QString(), nullptr);
        if (!QTest::qWaitFor([this] { return settings->keychainChecked(); }, 5000))
            return false;
        settings->setTokenEndpoint(server.tokenEndpoint());
        account = std::make_unique<TamsoAccountStore>(*settings, defaults, browser, clock, AppInfo {});
        store = std::make_unique<MeetingStore>(AppPaths::underRoot(root.path()), clock, clock);
        api = std::make_unique<VoiceMeetingsAPI>(network, *settings, keychain, clock, clock);
        intelligence = std::make_unique<MeetingIntelligence>(*api, *store, *account, clock);
        return true;
    }

    // The endpoint with "%1" for the loopback port.
    void setTokenEndpoint(const QString& endpoint)
    {
        settings->setTokenEndpoint(endpoint.contains(u"%1") ? endpoint.arg(server.port()) : endpoint);
    }
};

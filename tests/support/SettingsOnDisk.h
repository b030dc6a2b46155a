#pragma once

#include "core/KeychainStore.h"
#include "core/SettingsStore.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/VirtualClock.h"
#include "platform/linux/desktop/JsonFileUserDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <functional>

// The settings store over a defaults.json in a temporary folder of its own, as the app
// keeps its settings; link tamso_core and tamso_linux_desktop.
class SettingsOnDisk
{
public:
    SettingsOnDisk()
        : SettingsOnDisk(QMap<QString, QByteArray>())
    {
    }

    // With `secretsAtStart` in the keyring and `defaultsAtStart` in defaults.json
    // before the store first reads them.
    explicit SettingsOnDisk(const QMap<QString, QByteArray>& secretsAtStart, const QJsonObject& defaultsAtStart = {})
        : defaults(written(folder, defaultsAtStart), clock)
        , keychain(seeded(secrets, secretsAtStart))
        , store(defaults, keychain, loginItems, {}, [this] {
            if (retentionChanged)
                retentionChanged();
        })
    {
    }

    // The JSON stored under `key` as data, read from the file; empty when the key is absent.
    QJsonDocument storedData(const QString& key) const
    {
        QFile file(folder.filePath(QStringLiteral("defaults.json")));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        const QJsonValue value = QJsonDocument::fromJson(file.readAll()).object().value(key);
        const QByteArray base64 = value.toObject().value(QStringLiteral("data")).toString().toLatin1();
        return QJsonDocument::fromJson(QByteArray::fromBase64(base64));
    }

    static QString written(const QTemporaryDir& folder, const QJsonObject& defaults)
    {
        const QString path = folder.filePath(QStringLiteral("defaults.json"));
        if (!defaults.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(QJsonDocument(defaults).toJson());
        }
        return path;
    }

    static FakeSecretStore& seeded(FakeSecretStore& store, const QMap<QString, QByteArray>& secrets)
    {
        for (auto secret = secrets.cbegin(); secret != secrets.cend(); ++secret)
            store.seed(secret.key(), secret.value());
        return store;
    }

    QTemporaryDir folder;
    VirtualClock clock;
    JsonFileUserDefaults defaults;
    FakeSecretStore secrets;
    KeychainStore keychain;
    FakeLoginItems loginItems;
    // Called when the retention changes, as the app applies it to its history.
    std::function<void()> retentionChanged;
    SettingsStore store;
};

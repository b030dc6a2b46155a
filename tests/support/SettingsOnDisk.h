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
#include <QTemporaryDir>

// The settings store over a defaults.json in a temporary folder of its own, as the app
// keeps its settings; link tamso_core and tamso_linux_desktop.
class SettingsOnDisk
{
public:
    SettingsOnDisk()
        : defaults(folder.filePath(QStringLiteral("defaults.json")), clock)
        , keychain(secrets)
        , store(defaults, keychain, loginItems, {}, {})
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

    QTemporaryDir folder;
    VirtualClock clock;
    JsonFileUserDefaults defaults;
    FakeSecretStore secrets;
    KeychainStore keychain;
    FakeLoginItems loginItems;
    SettingsStore store;
};

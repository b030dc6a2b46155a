#pragma once

#include "core/HistoryStore.h"
#include "core/ReferenceDate.h"
#include "platform/AppPaths.h"
#include "platform/fake/VirtualClock.h"
#include "platform/linux/desktop/QtClipboard.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The real history store on a temporary disk, the desktop clipboard and virtual
// time: what the history window works with.
struct HistoryFixture
{
    using Names = QMap<QString, QString>;

    // 2024-03-05 15:07:09 UTC.
    static constexpr double fixedCreatedAt = 731344029;

    QTemporaryDir root;
    AppPaths paths = AppPaths::underRoot(root.path());
    VirtualClock clock {ReferenceDate::addSeconds(fixedCreatedAt + 3600)};
    QtClipboard clipboard;
    // What the settings say, asked whenever the store applies retention.
    HistoryRetention retention = HistoryRetention::Forever;
    std::unique_ptr<HistoryStore> store = std::make_unique<HistoryStore>(paths, clock, [this] { return retention; });

    // An entry a minute older than the one before it, so a list keeps its order.
    static HistoryEntry entry(const QString& text, std::optional<Names> names = std::nullopt)
    {
        static int made = 0;
        ++made;
        return HistoryEntry {
            .id = QUuid::createUuid(),
            .createdAt = fixedCreatedAt - 60.0 * made,
            .text = text,
            .mode = QStringLiteral("clean"),
            .languageCode = std::nullopt,
            .includedSystemAudio = false,
            .usedSpeakerDiarization = false,
            .speakerNames = std::move(names),
        };
    }

    // Kept and saved, newest first in the order given.
    void keep(const QList<HistoryEntry>& entries)
    {
        store->setEntries(entries);
        store->save();
    }

    QString filePath() const { return HistoryStore::defaultFilePath(paths); }

    QJsonArray file() const
    {
        QFile file(filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).array();
    }

    // The texts of the entries "history.json" holds, in its order.
    QStringList fileTexts() const
    {
        QStringList result;
        for (const QJsonValue& entry : file())
            result.append(entry[u"text"].toString());
        return result;
    }

    static QStringList texts(const QList<HistoryEntry>& entries)
    {
        QStringList result;
        for (const HistoryEntry& entry : entries)
            result.append(entry.text);
        return result;
    }

    QByteArray fileBytes() const
    {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
};

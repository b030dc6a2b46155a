#pragma once

#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QHash>
#include <QString>

// User defaults kept in one JSON object file ("defaults.json"), read once when
// constructed and written whole and atomically on every change. A file that
// cannot be read or is not a JSON object is renamed aside on the first write
// instead of being overwritten; members the store cannot hold are skipped.
class JsonFileUserDefaults final : public UserDefaults
{
public:
    JsonFileUserDefaults(QString path, const Clock& clock);

    std::optional<DefaultsValue> object(const QString& key) const override;
    void set(const QString& key, const DefaultsValue& value) override;
    void remove(const QString& key) override;

    const QString& path() const { return m_path; }

private:
    void load();
    void save();

    QString m_path;
    const Clock& m_clock;
    QHash<QString, DefaultsValue> m_values;
    bool m_keepAsideBeforeWriting = false;
};

#pragma once

#include "platform/UserDefaults.h"

#include <QHash>

// User defaults that live in memory; tests seed and inspect them directly.
class InMemoryUserDefaults final : public UserDefaults
{
public:
    std::optional<DefaultsValue> object(const QString& key) const override;
    void set(const QString& key, const DefaultsValue& value) override;
    void remove(const QString& key) override;

    bool contains(const QString& key) const { return m_values.contains(key); }
    int writeCount() const { return m_writes; }

private:
    QHash<QString, DefaultsValue> m_values;
    int m_writes = 0;
};

#pragma once

#include "platform/DefaultsValue.h"

#include <QString>

#include <optional>

// The typed key-value store behind the app's settings and flags. Reads go
// through the rules of DefaultsReading; writes take effect at once.
class UserDefaults
{
public:
    virtual ~UserDefaults() = default;

    virtual std::optional<DefaultsValue> object(const QString& key) const = 0;
    virtual void set(const QString& key, const DefaultsValue& value) = 0;
    virtual void remove(const QString& key) = 0;
};

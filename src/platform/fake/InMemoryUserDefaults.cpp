#include "platform/fake/InMemoryUserDefaults.h"

std::optional<DefaultsValue> InMemoryUserDefaults::object(const QString& key) const
{
    const auto found = m_values.constFind(key);
    if (found == m_values.cend())
        return std::nullopt;
    return *found;
}

void InMemoryUserDefaults::set(const QString& key, const DefaultsValue& value)
{
    m_values.insert(key, value);
    ++m_writes;
}

// A removal is a write too: the file-backed store saves on both.
void InMemoryUserDefaults::remove(const QString& key)
{
    m_values.remove(key);
    ++m_writes;
}

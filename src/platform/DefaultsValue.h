#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <variant>

// One stored user-defaults object. Booleans, integers and doubles stay apart,
// because the reading rules treat a stored Boolean differently from a number or
// a string that merely reads as one.
class DefaultsValue
{
public:
    using Storage = std::variant<bool, qint64, double, QString, QByteArray>;

    DefaultsValue(bool value)
        : m_value(value)
    {
    }
    DefaultsValue(qint64 value)
        : m_value(value)
    {
    }
    DefaultsValue(int value)
        : m_value(qint64 {value})
    {
    }
    DefaultsValue(double value)
        : m_value(value)
    {
    }
    DefaultsValue(QString value)
        : m_value(std::move(value))
    {
    }
    DefaultsValue(const char16_t* value)
        : m_value(QString::fromUtf16(value))
    {
    }
    DefaultsValue(QByteArray data)
        : m_value(std::move(data))
    {
    }

    const Storage& storage() const { return m_value; }

    bool isBool() const { return std::holds_alternative<bool>(m_value); }
    bool isInteger() const { return std::holds_alternative<qint64>(m_value); }
    bool isDouble() const { return std::holds_alternative<double>(m_value); }
    bool isNumber() const { return isInteger() || isDouble(); }
    bool isString() const { return std::holds_alternative<QString>(m_value); }
    bool isData() const { return std::holds_alternative<QByteArray>(m_value); }

    // The file form: Booleans, numbers and strings as JSON values, data as
    // {"data": "<base64>"}.
    QJsonValue toJson() const;
    // Null for JSON the store cannot hold (null, arrays, other objects, bad base64).
    static std::optional<DefaultsValue> fromJson(const QJsonValue& json);

    friend bool operator==(const DefaultsValue&, const DefaultsValue&) = default;

private:
    Storage m_value;
};

#pragma once

// Readable QCOMPARE failures for stored defaults: the kind is part of the text,
// so an integer 1 and a double 1 never look alike.

#include "platform/DefaultsValue.h"

#include <QMetaType>
#include <QTest>

#include <optional>

inline QByteArray describe(const DefaultsValue& value)
{
    if (value.isBool())
        return std::get<bool>(value.storage()) ? "Boolean true" : "Boolean false";
    if (value.isInteger())
        return "integer " + QByteArray::number(std::get<qint64>(value.storage()));
    if (value.isDouble())
        return "double " + QByteArray::number(std::get<double>(value.storage()), 'g', 17);
    if (value.isString())
        return "string \"" + std::get<QString>(value.storage()).toUtf8() + '"';
    return "data " + std::get<QByteArray>(value.storage()).toHex(' ');
}

inline char* toString(const DefaultsValue& value)
{
    return qstrdup(describe(value).constData());
}

inline char* toString(const std::optional<DefaultsValue>& value)
{
    return qstrdup(value ? describe(*value).constData() : "absent");
}

Q_DECLARE_METATYPE(DefaultsValue)
Q_DECLARE_METATYPE(std::optional<DefaultsValue>)

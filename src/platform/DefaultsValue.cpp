#include "platform/DefaultsValue.h"

#include "platform/Overloaded.h"

#include <QCborValue>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

const QString dataKey = u"data"_s;

} // namespace

QJsonValue DefaultsValue::toJson() const
{
    return std::visit(Overloaded {
                          [](bool value) { return QJsonValue(value); },
                          [](qint64 value) { return QJsonValue(value); },
                          // JSON has no NaN or infinity: Qt writes them as null, which reads back as absent.
                          [](double value) { return QJsonValue(value); },
                          [](const QString& value) { return QJsonValue(value); },
                          [](const QByteArray& value) {
                              return QJsonValue(QJsonObject {{dataKey, QString::fromLatin1(value.toBase64())}});
                          },
                      },
                      m_value);
}

std::optional<DefaultsValue> DefaultsValue::fromJson(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return std::make_optional<DefaultsValue>(json.toBool());
    case QJsonValue::Double: {
        // QJsonValue reports every number as a double; the CBOR form keeps the
        // integers the parser read exactly (beyond 2^53 too).
        const QCborValue number = QCborValue::fromJsonValue(json);
        if (number.isInteger())
            return std::make_optional<DefaultsValue>(number.toInteger());
        return std::make_optional<DefaultsValue>(number.toDouble());
    }
    case QJsonValue::String:
        return std::make_optional<DefaultsValue>(json.toString());
    case QJsonValue::Object: {
        const QJsonObject object = json.toObject();
        const QJsonValue encoded = object.value(dataKey);
        if (object.size() != 1 || !encoded.isString())
            return std::nullopt;
        // Characters outside Latin-1 become '?', which the strict decoder refuses.
        auto decoded =
            QByteArray::fromBase64Encoding(encoded.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return std::make_optional<DefaultsValue>(std::move(decoded.decoded));
    }
    case QJsonValue::Null:
    case QJsonValue::Array:
    case QJsonValue::Undefined:
        break;
    }
    return std::nullopt;
}

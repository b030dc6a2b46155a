/*
 * Sorts service answers by status and turns a refusal's JSON body into text, keeping no state
 * between calls. message() tries its sources in a fixed order and uses capitalisedWords() as the
 * last resort for a code it doesn't know.
 */
#include "speech/ServiceRefusal.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace ServiceRefusal {

bool isSuccess(int statusCode)
{
    return statusCode >= 200 && statusCode <= 299;
}

QString capitalisedWords(QString code)
{
    code.replace(u'_', u' ');
    QString result;
    result.reserve(code.size());
    qsizetype position = 0;
    while (position < code.size()) {
        if (code.at(position).isSpace()) {
            // Blanks are copied one by one, so "a__b" becomes "A  B" with both blanks kept.
            result += code.at(position++);
            continue;
        }
        qsizetype end = position;
        while (end < code.size() && !code.at(end).isSpace())
            ++end;
        const QStringView word = QStringView(code).sliced(position, end - position);
        // A letter stored as a surrogate pair takes two units, which must be upper-cased together;
        // a one-unit word stays at 1 to keep the slices in range.
        const qsizetype firstLength = word.size() > 1 && word.at(0).isHighSurrogate() ? 2 : 1;
        result += word.first(firstLength).toString().toUpper();
        result += word.sliced(firstLength).toString().toLower();
        position = end;
    }
    return result;
}

std::optional<QString> message(const QByteArray& body, KnownCodes knownCodes)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject answer = document.object();
    const QJsonValue code = answer.value("error"_L1);
    const QJsonValue text = answer.value("message"_L1);
    if (code.isString()) {
        for (const auto& [knownCode, knownText] : knownCodes) {
            if (code.toString() == knownCode)
                return knownText.toString();
        }
    }
    // An empty "message" is still a string and is returned, so the code is not tried.
    if (text.isString())
        return text.toString();
    if (code.isString())
        return capitalisedWords(code.toString());
    return std::nullopt;
}

} // namespace ServiceRefusal

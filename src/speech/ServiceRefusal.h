#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>
#include <utility>

// How the maker's services answer: a 2xx status is success, anything else a
// refusal whose JSON body may name an error code ("error") and a message.
namespace ServiceRefusal {

using KnownCodes = std::span<const std::pair<QStringView, QStringView>>;

// 200 to 299; informational and redirect statuses are refusals too.
bool isSuccess(int statusCode);

// "quota_gone" -> "Quota Gone": blanks for underscores, then each word with its
// first letter upper case and the rest lower case.
QString capitalisedWords(QString code);

// The text a refusal's body calls for: the known text of its code (also an
// empty one), else its "message", else its code in capitalised words; none
// when the body is not a JSON object naming either.
std::optional<QString> message(const QByteArray& body, KnownCodes knownCodes);

} // namespace ServiceRefusal

/*
 * Writes a meeting's notes as a JSON object and reads them back, using the same keys both ways.
 * Reading is all or nothing: each member goes through a strict MeetingJson reader, and one that
 * does not read rejects the whole object. Only the language may be absent.
 */
#include "meetings/MeetingAnalysis.h"

#include "core/InternetDate.h"
#include "meetings/MeetingJson.h"

using namespace Qt::StringLiterals;

namespace {

const QString summaryKey = u"summary"_s;
const QString actionsKey = u"actions"_s;
const QString objectionsKey = u"objections"_s;
const QString suggestionsKey = u"suggestions"_s;
const QString languageKey = u"language"_s;
const QString generatedAtKey = u"generatedAt"_s;

} // namespace

std::optional<QJsonObject> MeetingAnalysis::toJson() const
{
    // Writing the date is the one step that can fail, so it comes before the object is built.
    const std::optional<QString> generated = InternetDate::format(generatedAt);
    if (!generated)
        return std::nullopt;
    QJsonObject json {
        {summaryKey, summary},
        {actionsKey, MeetingJson::fromStrings(actions)},
        {objectionsKey, MeetingJson::fromStrings(objections)},
        {suggestionsKey, MeetingJson::fromStrings(suggestions)},
        {generatedAtKey, *generated},
    };
    // An unset language leaves its key out instead of writing null; fromJson() reads either as
    // unset.
    if (language)
        json.insert(languageKey, *language);
    return json;
}

std::optional<MeetingAnalysis> MeetingAnalysis::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    std::optional<QString> summary = MeetingJson::string(object.value(summaryKey));
    std::optional<QStringList> actions = MeetingJson::strings(object.value(actionsKey));
    std::optional<QStringList> objections = MeetingJson::strings(object.value(objectionsKey));
    std::optional<QStringList> suggestions = MeetingJson::strings(object.value(suggestionsKey));
    const std::optional<QDateTime> generatedAt = MeetingJson::date(object.value(generatedAtKey));
    // These test whether a value was read, not what it holds: an empty summary or an empty list
    // passes.
    if (!summary || !actions || !objections || !suggestions || !generatedAt)
        return std::nullopt;

    MeetingAnalysis analysis {
        .summary = std::move(*summary),
        .actions = std::move(*actions),
        .objections = std::move(*objections),
        .suggestions = std::move(*suggestions),
        .language = std::nullopt,
        .generatedAt = *generatedAt,
    };
    // A missing or null language leaves the member unset and succeeds; one of another type, such
    // as 5, fails the whole analysis.
    if (!MeetingJson::readOptional(object.value(languageKey), analysis.language, MeetingJson::string))
        return std::nullopt;
    return analysis;
}

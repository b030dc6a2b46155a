/*
 * Converts a history entry to and from its JSON object, using the same key constants both ways.
 * Reading checks the types of the required members first, then the id's form and the time, and
 * fills an entry only after that. Speaker names come last, and a fault there still discards the
 * entry.
 */
#include "core/HistoryEntry.h"

#include "core/CanonicalUuid.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString idKey = u"id"_s;
const QString createdAtKey = u"createdAt"_s;
const QString textKey = u"text"_s;
const QString modeKey = u"mode"_s;
const QString languageCodeKey = u"languageCode"_s;
const QString includedSystemAudioKey = u"includedSystemAudio"_s;
const QString usedSpeakerDiarizationKey = u"usedSpeakerDiarization"_s;
const QString speakerNamesKey = u"speakerNames"_s;

// Absent and null both mean none; anything but an object of strings is an error.
bool readSpeakerNames(const QJsonValue& value, std::optional<QMap<QString, QString>>& names)
{
    if (value.isUndefined() || value.isNull())
        return true;
    // Names are collected apart and handed over only at the end: {"1": "Ana", "2": 5} fails at "2"
    // and leaves `names` untouched, without "1".
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    QMap<QString, QString> read;
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (!member.value().isString())
            return false;
        read.insert(member.key(), member.value().toString());
    }
    // An empty object leaves `names` unset, so the entry equals one that never had the member.
    if (!read.isEmpty())
        names = std::move(read);
    return true;
}

} // namespace

QJsonObject HistoryEntry::toJson() const
{
    QJsonObject json {
        {idKey, CanonicalUuid::text(id)},
        {createdAtKey, createdAt},
        {textKey, text},
        {modeKey, mode},
        {includedSystemAudioKey, includedSystemAudio},
        {usedSpeakerDiarizationKey, usedSpeakerDiarization},
    };
    if (languageCode)
        json.insert(languageCodeKey, *languageCode);
    // An empty map is left out like no map at all, so it reads back as none.
    if (speakerNames && !speakerNames->isEmpty()) {
        QJsonObject names;
        for (auto name = speakerNames->cbegin(); name != speakerNames->cend(); ++name)
            names.insert(name.key(), name.value());
        json.insert(speakerNamesKey, names);
    }
    return json;
}

std::optional<HistoryEntry> HistoryEntry::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();

    const QJsonValue id = object.value(idKey);
    const QJsonValue createdAt = object.value(createdAtKey);
    const QJsonValue text = object.value(textKey);
    const QJsonValue mode = object.value(modeKey);
    const QJsonValue languageCode = object.value(languageCodeKey);
    const QJsonValue includedSystemAudio = object.value(includedSystemAudioKey);
    const QJsonValue usedSpeakerDiarization = object.value(usedSpeakerDiarizationKey);
    // A missing member reads as undefined, which fails its type test here, so absence needs no
    // check of its own. Whole numbers pass isDouble() too.
    if (!id.isString() || !createdAt.isDouble() || !text.isString() || !mode.isString() || !includedSystemAudio.isBool()
        || !usedSpeakerDiarization.isBool())
        return std::nullopt;
    if (!languageCode.isUndefined() && !languageCode.isNull() && !languageCode.isString())
        return std::nullopt;

    const std::optional<QUuid> uuid = CanonicalUuid::parse(id.toString());
    // A value built in code can hold NaN or infinity, which JSON cannot express and which would
    // break the ordering by time.
    if (!uuid || !std::isfinite(createdAt.toDouble()))
        return std::nullopt;

    HistoryEntry entry;
    entry.id = *uuid;
    entry.createdAt = createdAt.toDouble();
    entry.text = text.toString();
    entry.mode = mode.toString();
    if (languageCode.isString())
        entry.languageCode = languageCode.toString();
    entry.includedSystemAudio = includedSystemAudio.toBool();
    entry.usedSpeakerDiarization = usedSpeakerDiarization.toBool();
    if (!readSpeakerNames(object.value(speakerNamesKey), entry.speakerNames))
        return std::nullopt;
    return entry;
}

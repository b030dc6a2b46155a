/*
 * Converts a meeting record to and from its JSON object and derives speaker lists, short excerpts
 * and the plain-text notes from it. Both conversions are all or nothing: a date or analysis that
 * cannot be written, or a member that cannot be read, gives no result instead of a partial one.
 * The turns in `segments` are the first source for speakers, with the transcript's labels as the
 * fallback. Speaker names are applied when the notes are built; the stored transcript keeps its
 * labels.
 */
#include "meetings/MeetingRecord.h"

#include "core/CanonicalUuid.h"
#include "core/Graphemes.h"
#include "core/InternetDate.h"
#include "meetings/MeetingJson.h"
#include "meetings/MeetingRecordTexts.h"
#include "meetings/MeetingTalkRatio.h"
#include "meetings/SpeakerLabels.h"

#include <QJsonArray>
#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// toJson() and fromJson() share these keys, so the two cannot drift apart. Changing the key of a
// required member makes fromJson() refuse the records already stored.
const QString idKey = u"id"_s;
const QString startedAtKey = u"startedAt"_s;
const QString endedAtKey = u"endedAt"_s;
const QString titleKey = u"title"_s;
const QString sourceKey = u"source"_s;
const QString transcriptKey = u"transcript"_s;
const QString segmentsKey = u"segments"_s;
const QString speakerNamesKey = u"speakerNames"_s;
const QString speakerSourcesKey = u"speakerSources"_s;
const QString languageCodeKey = u"languageCode"_s;
const QString analysisKey = u"analysis"_s;
const QString recordingPathKey = u"recordingPath"_s;
const QString calendarMeetingIDKey = u"calendarMeetingID"_s;
const QString uploadedAtKey = u"uploadedAt"_s;

// Blanks are spaces and tabs; line breaks are not.
bool isBlank(QChar c)
{
    // A tab is a control character in Unicode, not a space separator, so it is named on its own;
    // the category takes in the no-break space U+00A0 as well.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedOfBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    // Stopping at `begin` matters for a text of blanks alone: both ends meet and the result is
    // empty.
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// One unreadable turn fails the whole list, so that a record is never loaded with turns missing;
// an empty array is a valid list of none.
std::optional<QList<MeetingSegment>> readSegments(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QList<MeetingSegment> segments;
    segments.reserve(array.size());
    for (const QJsonValue& element : array) {
        std::optional<MeetingSegment> segment = MeetingSegment::fromJson(element);
        if (!segment)
            return std::nullopt;
        segments.append(std::move(*segment));
    }
    return segments;
}

std::optional<QMap<QString, SpeakerSource>> readSpeakerSources(const QJsonValue& value)
{
    return MeetingJson::map<SpeakerSource>(value, [](const QJsonValue& source) -> std::optional<SpeakerSource> {
        if (!source.isString())
            return std::nullopt;
        return SpeakerSource::fromRawValue(source.toString());
    });
}

// An empty list leaves no heading behind. The closing empty line sets the section off from the
// next once notesText() joins the lines.
void appendList(QStringList& lines, QStringView heading, const QStringList& items)
{
    if (items.isEmpty())
        return;
    lines.append(heading.toString());
    for (const QString& item : items)
        lines.append(u"- "_s + item);
    lines.append(QString());
}

} // namespace

std::optional<QString> MeetingRecord::hostSpeaker() const
{
    if (!speakerSources)
        return std::nullopt;
    std::optional<QString> host;
    for (auto source = speakerSources->cbegin(); source != speakerSources->cend(); ++source) {
        if (source.value() != SpeakerSource::Microphone)
            continue;
        // A second microphone speaker makes the host ambiguous, so neither is given: with 1 and 3
        // both on the microphone the result is none.
        if (host)
            return std::nullopt;
        host = source.key();
    }
    return host;
}

QStringList MeetingRecord::speakerNumbers() const
{
    // The labels come from the service or a stored file: a set keeps this
    // linear however many there are.
    QStringList numbers;
    QSet<QString> seen;
    seen.reserve(segments.size());
    for (const MeetingSegment& segment : segments) {
        // The set only answers whether a speaker was met; the list holds the order. Turns of 2, 1,
        // 2, 3 give 2, 1, 3.
        if (!seen.contains(segment.speaker)) {
            seen.insert(segment.speaker);
            numbers.append(segment.speaker);
        }
    }
    return numbers.isEmpty() ? SpeakerLabels::numbers(transcript) : numbers;
}

namespace {

QString cutFirstWords(const QString& turn, qsizetype limit)
{
    const QString text = turn.trimmed();
    const QString cut = Graphemes::leading(text, limit);
    // The cut is a leading part of the text, so equal sizes mean nothing was cut off. Otherwise
    // blanks at the cut go before the ellipsis: "Hello world" at a limit of 6 gives "Hello…", not
    // "Hello …".
    if (cut.size() == text.size())
        return text;
    return trimmedOfBlanks(cut) + u'…';
}

} // namespace

QString MeetingRecord::firstWords(const QString& speaker, qsizetype limit) const
{
    const auto first = std::find_if(segments.cbegin(), segments.cend(),
                                    [&speaker](const MeetingSegment& segment) { return segment.speaker == speaker; });
    if (first == segments.cend())
        return {};
    return cutFirstWords(first->text, limit);
}

QString MeetingRecord::firstWords(const QString& speaker, qsizetype limit, qsizetype& from) const
{
    const auto bySpeaker = [&speaker](const MeetingSegment& segment) {
        return segment.speaker == speaker;
    };
    // Clamped, so that a position below 0 or past the last turn is still a valid place to search
    // from. It has to be at or before the speaker's first turn for that turn to be the one found.
    auto first =
        std::find_if(segments.cbegin() + std::clamp<qsizetype>(from, 0, segments.size()), segments.cend(), bySpeaker);
    if (first == segments.cend())
        first = std::find_if(segments.cbegin(), segments.cend(), bySpeaker);
    if (first == segments.cend())
        return {};
    // Left on the turn found, not after it, and untouched when there is none. With turns of 1, 2,
    // 1, 3 asked for in the order 1, 2, 3, the position goes 0, 1, 3.
    from = first - segments.cbegin();
    return cutFirstWords(first->text, limit);
}

QString MeetingRecord::notesText(const NotesDateFormatter& dates) const
{
    QStringList lines {title, dates.format(startedAt), QString()};
    if (analysis) {
        lines << MeetingRecordTexts::summary.toString() << analysis->summary << QString();
        appendList(lines, MeetingRecordTexts::actions, analysis->actions);
        appendList(lines, MeetingRecordTexts::objections, analysis->objections);
        appendList(lines, MeetingRecordTexts::suggestions, analysis->suggestions);
    }
    // As with the lists above, the section is left out with its heading when there is nothing to
    // show.
    if (const QList<TalkShare> shares = MeetingTalkRatio::shares(segments); !shares.isEmpty()) {
        lines.append(MeetingRecordTexts::talkRatio.toString());
        for (const TalkShare& share : shares) {
            // Halves away from zero: 12.5 shows as 13.
            const long long percent = std::llround(share.share * 100);
            lines.append(u"- %1: %2%"_s.arg(SpeakerLabels::name(share.speaker, speakerNames)).arg(percent));
        }
        lines.append(QString());
    }
    lines << MeetingRecordTexts::transcript.toString() << SpeakerLabels::apply(speakerNames, transcript);
    return lines.join(u'\n');
}

std::optional<QJsonObject> MeetingRecord::toJson() const
{
    const std::optional<QString> started = InternetDate::format(startedAt);
    const std::optional<QString> ended = InternetDate::format(endedAt);
    if (!started || !ended)
        return std::nullopt;

    QJsonArray segmentArray;
    for (const MeetingSegment& segment : segments)
        segmentArray.append(segment.toJson());
    QJsonObject json {
        {idKey, CanonicalUuid::text(id)},
        {startedAtKey, *started},
        {endedAtKey, *ended},
        {titleKey, title},
        {sourceKey, source},
        {transcriptKey, transcript},
        {segmentsKey, segmentArray},
        {speakerNamesKey, MeetingJson::fromStringMap(speakerNames)},
    };
    // An empty map is still written, as an empty object, so the file keeps it apart from an absent
    // one.
    if (speakerSources) {
        QJsonObject sources;
        for (auto entry = speakerSources->cbegin(); entry != speakerSources->cend(); ++entry)
            sources.insert(entry.key(), entry.value().rawValue());
        json.insert(speakerSourcesKey, sources);
    }
    if (languageCode)
        json.insert(languageCodeKey, *languageCode);
    if (analysis) {
        // An analysis that cannot be written fails the record; leaving it out would lose it
        // silently.
        const std::optional<QJsonObject> notes = analysis->toJson();
        if (!notes)
            return std::nullopt;
        json.insert(analysisKey, *notes);
    }
    if (recordingPath)
        json.insert(recordingPathKey, *recordingPath);
    if (calendarMeetingID)
        json.insert(calendarMeetingIDKey, *calendarMeetingID);
    if (uploadedAt) {
        const std::optional<QString> uploaded = InternetDate::format(*uploadedAt);
        if (!uploaded)
            return std::nullopt;
        json.insert(uploadedAtKey, *uploaded);
    }
    return json;
}

std::optional<MeetingRecord> MeetingRecord::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();

    const QJsonValue idValue = object.value(idKey);
    const std::optional<QUuid> id = idValue.isString() ? CanonicalUuid::parse(idValue.toString()) : std::nullopt;
    const std::optional<QDateTime> startedAt = MeetingJson::date(object.value(startedAtKey));
    const std::optional<QDateTime> endedAt = MeetingJson::date(object.value(endedAtKey));
    std::optional<QString> title = MeetingJson::string(object.value(titleKey));
    std::optional<QString> source = MeetingJson::string(object.value(sourceKey));
    std::optional<QString> transcript = MeetingJson::string(object.value(transcriptKey));
    std::optional<QList<MeetingSegment>> segments = readSegments(object.value(segmentsKey));
    std::optional<QMap<QString, QString>> speakerNames = MeetingJson::stringMap(object.value(speakerNamesKey));
    // A missing key gives an undefined value, so missing and mistyped members both end here.
    // Tested is whether a value was read, not what it is: an empty list of turns passes.
    if (!id || !startedAt || !endedAt || !title || !source || !transcript || !segments || !speakerNames)
        return std::nullopt;

    MeetingRecord record {
        .id = *id,
        .startedAt = *startedAt,
        .endedAt = *endedAt,
        .title = std::move(*title),
        .source = std::move(*source),
        .transcript = std::move(*transcript),
        .segments = std::move(*segments),
        .speakerNames = std::move(*speakerNames),
        .speakerSources = std::nullopt,
        .languageCode = std::nullopt,
        .analysis = std::nullopt,
        .recordingPath = std::nullopt,
        .calendarMeetingID = std::nullopt,
        .uploadedAt = std::nullopt,
    };
    // The record starts with its optional members absent and is filled in place. The chain stops
    // at the first that cannot be read, and the half-filled record is dropped rather than
    // returned.
    const bool optionalsRead =
        MeetingJson::readOptional(object.value(speakerSourcesKey), record.speakerSources, readSpeakerSources)
        && MeetingJson::readOptional(object.value(languageCodeKey), record.languageCode, MeetingJson::string)
        && MeetingJson::readOptional(object.value(analysisKey), record.analysis, MeetingAnalysis::fromJson)
        && MeetingJson::readOptional(object.value(recordingPathKey), record.recordingPath, MeetingJson::string)
        && MeetingJson::readOptional(object.value(calendarMeetingIDKey), record.calendarMeetingID, MeetingJson::string)
        && MeetingJson::readOptional(object.value(uploadedAtKey), record.uploadedAt, MeetingJson::date);
    if (!optionalsRead)
        return std::nullopt;
    return record;
}

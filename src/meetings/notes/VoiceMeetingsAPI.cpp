/*
 * Each operation builds its JSON body, if it has one, hands it to call() and decodes the bytes
 * that come back. call() works out the address and token afresh, sends a single request and
 * returns the body only for a success status; every other outcome leaves it as an exception.
 * Decoding is strict: a member of the wrong shape fails the whole answer, so callers never get a
 * half-filled result. Dates and seconds that cannot be written are refused while the body is being
 * built, before anything is sent.
 */
#include "meetings/notes/VoiceMeetingsAPI.h"

#include "core/InternetDate.h"
#include "core/KeychainAccount.h"
#include "core/KeychainStore.h"
#include "core/SettingsStore.h"
#include "meetings/MeetingJson.h"
#include "meetings/MeetingTalkRatio.h"
#include "meetings/SpeakerLabels.h"
#include "meetings/notes/VoiceMeetingsError.h"
#include "meetings/notes/VoiceMeetingsTexts.h"
#include "platform/BearerCredential.h"
#include "platform/Clock.h"
#include "platform/EncodingError.h"
#include "speech/ServiceExchange.h"
#include "speech/ServiceRefusal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Turns a date that cannot be formatted into an exception, so uploadBody() never produces a body
// with a start or end missing.
QString dateText(const QDateTime& date)
{
    const std::optional<QString> text = InternetDate::format(date);
    if (!text)
        throw EncodingError::invalidValue();
    return *text;
}

QJsonObject analysisBody(const MeetingAnalysis& analysis)
{
    return QJsonObject {
        {u"summary"_s, analysis.summary},
        {u"actions"_s, MeetingJson::fromStrings(analysis.actions)},
        {u"objections"_s, MeetingJson::fromStrings(analysis.objections)},
        {u"suggestions"_s, MeetingJson::fromStrings(analysis.suggestions)},
        {u"language"_s, analysis.language.value_or(QString())},
    };
}

// Valid JSON is not enough: a top-level array fails as well, because the callers read named
// members.
QJsonObject decodeObject(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw VoiceMeetingsError::invalidResponse();
    return document.object();
}

// An optional list of strings: absent or null is empty, anything else but strings fails.
QStringList optionalStrings(const QJsonValue& value)
{
    if (MeetingJson::isAbsent(value))
        return {};
    std::optional<QStringList> strings = MeetingJson::strings(value);
    if (!strings)
        throw VoiceMeetingsError::invalidResponse();
    return *strings;
}

} // namespace

VoiceMeetingsAPI::VoiceMeetingsAPI(QNetworkAccessManager& network, const SettingsStore& settings,
                                   const KeychainStore& keychain, const Clock& clock, Scheduler& scheduler)
    : m_network(network)
    , m_settings(settings)
    , m_keychain(keychain)
    , m_clock(clock)
    , m_scheduler(scheduler)
{
}

std::optional<QUrl> VoiceMeetingsAPI::baseAddress(const QString& tokenEndpoint)
{
    // Everything from the first match on is dropped, a query included: a path of
    // "/api/dictation-token?x=1" leads to "/api/voice-meetings".
    const qsizetype at = tokenEndpoint.indexOf("/dictation-token"_L1);
    if (at < 0)
        return std::nullopt;
    // Strict mode makes malformed text an invalid URL instead of repairing it, so the check below
    // can refuse it. QUrl lower-cases the scheme, so an endpoint written with "HTTPS" still
    // passes.
    const QUrl base(tokenEndpoint.first(at) + "/voice-meetings"_L1, QUrl::StrictMode);
    // The account token travels only encrypted, and only to a named host.
    if (!base.isValid() || base.scheme() != "https"_L1 || base.host().isEmpty())
        return std::nullopt;
    return base;
}

std::optional<QUrl> VoiceMeetingsAPI::baseAddress() const
{
    return baseAddress(m_settings.tokenEndpoint());
}

QCoro::Task<QByteArray> VoiceMeetingsAPI::call(QString path, std::optional<QJsonObject> body)
{
    // Checked before the keychain is read, so without a usable address no token is looked up.
    const std::optional<QUrl> base = baseAddress();
    if (!base)
        throw VoiceMeetingsError::notLinked();
    // Every task is made before it is awaited: g++ 12 destroys temporaries of an awaited expression twice.
    QCoro::Task<std::optional<QString>> lookup = m_keychain.get(KeychainAccount::endpointToken);
    const std::optional<QString> token = co_await std::move(lookup);
    // A token that could end the header and add others is sent nowhere.
    if (!token || !BearerCredential::isWellFormed(*token))
        throw VoiceMeetingsError::notLinked();

    QUrl url = *base;
    // The path is read encoded and set again in tolerant mode, so existing escapes survive. With
    // setPath's default mode, a "%20" in the base would turn into "%2520".
    QString urlPath = url.path(QUrl::FullyEncoded);
    if (!urlPath.endsWith(u'/'))
        urlPath += u'/';
    url.setPath(urlPath + path, QUrl::TolerantMode);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
    request.setRawHeader("Authorization", "Bearer "_ba + token->toUtf8());
    std::optional<QByteArray> payload;
    if (body)
        payload = QJsonDocument(*body).toJson(QJsonDocument::Compact);

    QCoro::Task<std::optional<ServiceExchange::Answer>> exchange = ServiceExchange::send(
        &m_network, m_scheduler, std::move(request), std::move(payload),
        {.maximumSize = maximumAnswerSize, .inactivity = requestTimeout, .overall = longestRequest});
    const std::optional<ServiceExchange::Answer> answer = co_await std::move(exchange);
    if (!answer)
        throw VoiceMeetingsError::invalidResponse();
    // A refusal message() has a text for is shown with that text; otherwise the general text
    // carries the status, so a 503 reads "HTTP 503".
    if (!ServiceRefusal::isSuccess(answer->statusCode))
        throw VoiceMeetingsError::rejected(
            ServiceRefusal::message(answer->body, VoiceMeetingsTexts::knownRefusals)
                .value_or(VoiceMeetingsTexts::notProcessed.toString().arg(answer->statusCode)));
    co_return answer->body;
}

QCoro::Task<QList<CalendarMeeting>> VoiceMeetingsAPI::upcoming()
{
    QCoro::Task<QByteArray> request = call(u"upcoming"_s, std::nullopt);
    const QByteArray body = co_await std::move(request);
    const QJsonValue meetings = decodeObject(body).value("meetings"_L1);
    // A missing member arrives here as an undefined value and fails too; only an array that is
    // present but empty means no meetings.
    if (!meetings.isArray())
        throw VoiceMeetingsError::invalidResponse();
    QList<CalendarMeeting> result;
    for (const QJsonValue& element : meetings.toArray()) {
        std::optional<CalendarMeeting> meeting = CalendarMeeting::fromJson(element);
        if (!meeting)
            throw VoiceMeetingsError::invalidResponse();
        result.append(std::move(*meeting));
    }
    co_return result;
}

QCoro::Task<MeetingAnalysis> VoiceMeetingsAPI::analyze(QString transcript, QMap<QString, QString> speakerNames,
                                                       std::optional<QString> languageHint, QString title,
                                                       std::optional<QString> hostSpeaker)
{
    // A missing language or host is sent as an empty string, so the body has the same five members
    // every time.
    const QJsonObject body {
        {u"title"_s, title},
        {u"transcript"_s, transcript},
        {u"speaker_names"_s, MeetingJson::fromStringMap(speakerNames)},
        {u"language_hint"_s, languageHint.value_or(QString())},
        {u"host_speaker"_s, hostSpeaker.value_or(QString())},
    };
    QCoro::Task<QByteArray> request = call(u"analyze"_s, body);
    const QByteArray reply = co_await std::move(request);
    const QJsonObject answer = decodeObject(reply);

    // The summary is the one member the answer must have; the lists may be absent or null and the
    // language may be missing.
    const std::optional<QString> summary = MeetingJson::string(answer.value("summary"_L1));
    if (!summary)
        throw VoiceMeetingsError::invalidResponse();
    MeetingAnalysis analysis;
    analysis.summary = *summary;
    analysis.actions = optionalStrings(answer.value("actions"_L1));
    analysis.objections = optionalStrings(answer.value("objections"_L1));
    analysis.suggestions = optionalStrings(answer.value("suggestions"_L1));
    if (!MeetingJson::readOptional(answer.value("language"_L1), analysis.language, MeetingJson::string))
        throw VoiceMeetingsError::invalidResponse();
    // Comes from the local clock once the whole answer has been read, not from the service.
    analysis.generatedAt = m_clock.now();
    co_return analysis;
}

QJsonObject VoiceMeetingsAPI::uploadBody(const MeetingRecord& record)
{
    QJsonArray talkRatio;
    // Shares are computed from the segments by speaker label, and each label is then replaced by
    // its name, so the entries match the transcript below, which gets the same replacement.
    for (const TalkShare& share : MeetingTalkRatio::shares(record.segments)) {
        talkRatio.append(QJsonObject {
            {u"speaker"_s, SpeakerLabels::name(share.speaker, record.speakerNames)},
            {u"share"_s, share.share},
            {u"seconds"_s, share.seconds},
        });
    }
    // Truncated toward zero; an end before the start is no time at all.
    const qint64 durationSeconds = std::max<qint64>(0, record.startedAt.msecsTo(record.endedAt) / 1000);

    QJsonObject body {
        {u"client_meeting_id"_s, record.id.toString(QUuid::WithoutBraces)},
        {u"title"_s, record.title},
        {u"started_at"_s, dateText(record.startedAt)},
        {u"ended_at"_s, dateText(record.endedAt)},
        {u"duration_seconds"_s, durationSeconds},
        {u"language"_s, record.languageCode.value_or(QString())},
        {u"source"_s, record.source},
        {u"transcript"_s, SpeakerLabels::apply(record.speakerNames, record.transcript)},
        {u"speaker_names"_s, MeetingJson::fromStringMap(record.speakerNames)},
        {u"talk_ratio"_s, talkRatio},
    };
    // Unlike the language, which goes as an empty string when unknown, missing notes and a missing
    // calendar id leave their members out altogether.
    if (record.analysis)
        body.insert(u"analysis"_s, analysisBody(*record.analysis));
    if (record.calendarMeetingID)
        body.insert(u"calendar_meeting_id"_s, *record.calendarMeetingID);
    return body;
}

QCoro::Task<> VoiceMeetingsAPI::upload(MeetingRecord record)
{
    // uploadBody() runs before call() is entered, so a date that cannot be formatted throws
    // without any network traffic.
    QCoro::Task<QByteArray> request = call(u"upload"_s, uploadBody(record));
    // The answer's content is ignored: a success status is all an upload needs, and a failure has
    // already been thrown by call().
    co_await std::move(request);
}

MeetingBudget VoiceMeetingsAPI::decodeBudget(const QByteArray& body)
{
    const std::optional<MeetingBudget> budget = MeetingBudget::fromJson(decodeObject(body));
    if (!budget)
        throw VoiceMeetingsError::invalidResponse();
    return *budget;
}

QCoro::Task<MeetingBudget> VoiceMeetingsAPI::usage()
{
    // The same path serves both directions: without a body it reads the budget, with one it books
    // seconds.
    QCoro::Task<QByteArray> request = call(u"usage"_s, std::nullopt);
    const QByteArray body = co_await std::move(request);
    co_return decodeBudget(body);
}

QCoro::Task<MeetingBudget> VoiceMeetingsAPI::reportUsage(double seconds)
{
    // Whole seconds within 64 bits; anything else has no JSON integer to go in.
    constexpr double limit = 9223372036854775808.0; // 2^63
    // Checked before the conversion, because llround has no defined result for a value outside 64
    // bits. Infinity and NaN are caught first, and the bound applies to either sign.
    if (!std::isfinite(seconds) || std::fabs(std::round(seconds)) >= limit)
        throw EncodingError::invalidValue();
    // 59.4 is sent as 59 and 59.5 as 60. The cast picks the integer type QJsonValue takes, so the
    // number is not carried as a double.
    QCoro::Task<QByteArray> request = call(u"usage"_s, QJsonObject {{u"seconds"_s, qint64(std::llround(seconds))}});
    const QByteArray answer = co_await std::move(request);
    co_return decodeBudget(answer);
}

/*
 * Plays the server side of a voice-meetings API for tests: it answers from scripted queues and
 * checks what clients send. `pathOf()` turns an operation into a full path, and that path ties the
 * parts together, as queues are keyed by it and recorded requests are compared with it.
 * `violationsOf()` checks headers, method and body, and gathers each problem as a line of text
 * instead of stopping at the first. The helpers at the top append to that same list, so an empty
 * list means nothing was found.
 */
#include "LoopbackVoiceMeetings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

using Keys = QSet<QString>;

Keys keysOf(const QJsonObject& object)
{
    const QStringList keys = object.keys();
    return Keys(keys.begin(), keys.end());
}

// A `QSet` has no fixed order; sorting gives the same message for the same keys on each run.
QString listed(const Keys& keys)
{
    QStringList sorted = keys.values();
    sorted.sort();
    return sorted.join(u',');
}

// A missing member arrives as an undefined value and fails the object test. An empty object
// passes, so a transcript without named speakers is accepted.
bool allStrings(const QJsonValue& value)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    return std::all_of(object.begin(), object.end(), [](const QJsonValue& member) { return member.isString(); });
}

// `toArray()` turns a value of another type into an empty array, for which `all_of` is true; only
// the `isArray()` test tells the two apart. A real empty array passes.
bool stringArray(const QJsonValue& value)
{
    const QJsonArray array = value.toArray();
    return value.isArray() && std::all_of(array.begin(), array.end(), [](const QJsonValue& e) { return e.isString(); });
}

// The body's keys against the required and optional ones, and each member's type.
void checkKeys(const QJsonObject& body, const Keys& required, const Keys& optional, QStringList& found)
{
    // Both differences are needed: the first finds missing keys, the second unknown ones. With
    // `seconds` required, a body holding only `minutes` fails both and is reported as "keys
    // minutes, not seconds (optional )".
    const Keys keys = keysOf(body);
    if (!(required - keys).isEmpty() || !(keys - required - optional).isEmpty())
        found.append(u"keys %1, not %2 (optional %3)"_s.arg(listed(keys), listed(required), listed(optional)));
}

void checkAnalyze(const QJsonObject& body, QStringList& found)
{
    checkKeys(body, {u"title"_s, u"transcript"_s, u"speaker_names"_s, u"language_hint"_s, u"host_speaker"_s}, {},
              found);
    // A missing key reads as undefined, which is no string, so it is reported here as well as by
    // `checkKeys()`.
    for (const QString& key : {u"title"_s, u"transcript"_s, u"language_hint"_s, u"host_speaker"_s}) {
        if (!body.value(key).isString())
            found.append(key + u" is not a string"_s);
    }
    if (!allStrings(body.value("speaker_names"_L1)))
        found.append(u"speaker_names is not an object of strings"_s);
}

void checkUpload(const QJsonObject& body, QStringList& found)
{
    checkKeys(body,
              {u"client_meeting_id"_s, u"title"_s, u"started_at"_s, u"ended_at"_s, u"duration_seconds"_s, u"language"_s,
               u"source"_s, u"transcript"_s, u"speaker_names"_s, u"talk_ratio"_s},
              {u"analysis"_s, u"calendar_meeting_id"_s}, found);
    if (!body.value("duration_seconds"_L1).isDouble())
        found.append(u"duration_seconds is not a number"_s);
    if (!allStrings(body.value("speaker_names"_L1)))
        found.append(u"speaker_names is not an object of strings"_s);
    if (!body.value("talk_ratio"_L1).isArray())
        found.append(u"talk_ratio is not an array"_s);
    // If `talk_ratio` is no array, this loops over nothing and only the line above reports it. A
    // row that is no object yields an empty key set and is reported as a row without keys.
    for (const QJsonValue& row : body.value("talk_ratio"_L1).toArray()) {
        if (keysOf(row.toObject()) != Keys {u"speaker"_s, u"share"_s, u"seconds"_s})
            found.append(u"talk_ratio row with keys %1"_s.arg(listed(keysOf(row.toObject()))));
    }
    // The analysis may be left out, but once present it must be complete: a value that is no
    // object reads as an empty one and fails for its missing keys.
    if (body.contains("analysis"_L1)) {
        const QJsonObject analysis = body.value("analysis"_L1).toObject();
        checkKeys(analysis, {u"summary"_s, u"actions"_s, u"objections"_s, u"suggestions"_s, u"language"_s}, {}, found);
        for (const QString& key : {u"actions"_s, u"objections"_s, u"suggestions"_s}) {
            if (!stringArray(analysis.value(key)))
                found.append(u"analysis."_s + key + u" is not an array of strings"_s);
        }
    }
}

} // namespace

LoopbackVoiceMeetings::LoopbackVoiceMeetings(QString token, QString prefix, QObject* parent)
    : LoopbackHttpsServer(parent)
    , m_token(std::move(token))
    , m_prefix(std::move(prefix))
{
}

QString LoopbackVoiceMeetings::tokenEndpoint() const
{
    return url(m_prefix + u"/dictation-token"_s).toString();
}

QString LoopbackVoiceMeetings::pathOf(const QString& operation) const
{
    return m_prefix + u"/voice-meetings/"_s + operation;
}

void LoopbackVoiceMeetings::queue(const QString& operation, ScriptedAnswer answer)
{
    // The first use of a path creates its queue. Answers leave in the order they were queued, each
    // serving one request.
    m_queued[pathOf(operation)].enqueue(std::move(answer));
}

QList<RecordedRequest> LoopbackVoiceMeetings::requestsFor(const QString& operation) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest& request : requests()) {
        if (request.path == pathOf(operation))
            found.append(request);
    }
    return found;
}

ScriptedAnswer LoopbackVoiceMeetings::redirect(int status, const QUrl& target)
{
    ScriptedAnswer answer(status, QByteArray(), "text/plain");
    // `toEncoded()` gives the percent-encoded form, since a header cannot carry the URL's
    // characters as they are.
    answer.headers = {{"Location", target.toEncoded()}};
    return answer;
}

ScriptedAnswer LoopbackVoiceMeetings::answerFor(const RecordedRequest& request)
{
    // `operator[]` adds an empty queue for a path not seen before, so unknown paths also fall
    // through to the base class's answer. The reference is needed for `dequeue()` to change the
    // stored queue rather than a copy.
    QQueue<ScriptedAnswer>& queued = m_queued[request.path];
    return queued.isEmpty() ? LoopbackHttpsServer::answerFor(request) : queued.dequeue();
}

QStringList LoopbackVoiceMeetings::violationsOf(const RecordedRequest& request) const
{
    QStringList found;
    if (request.header("Authorization") != "Bearer "_ba + m_token.toUtf8())
        found.append(u"Authorization is not the account token as a bearer token"_s);
    // Counted apart from the value check above, so that a repeated header is reported even if the
    // value read there is right.
    if (request.headerCount("Authorization") != 1)
        found.append(u"%1 Authorization headers"_s.arg(request.headerCount("Authorization")));
    if (request.header("Content-Type") != "application/json")
        found.append(u"Content-Type is not application/json"_s);

    const bool post = request.method == "POST";
    const bool get = request.method == "GET";
    QJsonParseError error;
    // A body that does not parse gives a null document and thus an empty object. The checks below
    // can still run on it, and a POST then lists its missing keys besides the parse problem. For a
    // GET the parse result is ignored.
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    const QJsonObject body = document.object();
    if (post && (error.error != QJsonParseError::NoError || !document.isObject()))
        found.append(u"the body is not a JSON object"_s);
    if (get && !request.body.isEmpty())
        found.append(u"a GET with a body"_s);

    if (request.path == pathOf(u"upcoming"_s)) {
        if (!get)
            found.append(u"upcoming by %1"_s.arg(QString::fromLatin1(request.method)));
    } else if (request.path == pathOf(u"usage"_s)) {
        if (post) {
            checkKeys(body, {u"seconds"_s}, {}, found);
            // Qt turns a JSON number held as an integer into a `LongLong` variant and other
            // numbers into a double: 12 passes, while 12.5 and the string "12" are reported.
            if (QJsonValue(body.value("seconds"_L1)).toVariant().typeId() != QMetaType::LongLong)
                found.append(u"seconds is not an integer"_s);
        } else if (!get) {
            found.append(u"usage by %1"_s.arg(QString::fromLatin1(request.method)));
        }
    } else if (request.path == pathOf(u"analyze"_s) || request.path == pathOf(u"upload"_s)) {
        // With the wrong method the body is not examined, so one mistake does not bring a list of
        // key errors along.
        if (!post)
            found.append(u"%1 by %2"_s.arg(request.path, QString::fromLatin1(request.method)));
        else if (request.path == pathOf(u"analyze"_s))
            checkAnalyze(body, found);
        else
            checkUpload(body, found);
    } else {
        found.append(u"unknown path %1"_s.arg(request.path));
    }
    return found;
}

#pragma once

#include "meetings/MeetingAnalysis.h"
#include "meetings/MeetingRecord.h"
#include "meetings/notes/CalendarMeeting.h"
#include "meetings/notes/MeetingBudget.h"
#include "platform/SharedInstance.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class Clock;
class KeychainStore;
class QNetworkAccessManager;
class Scheduler;
class SettingsStore;

// The client of the maker's voice-meetings service: booked meetings, meeting
// notes, uploads to the user's dashboard and the monthly meeting-time budget.
// Its address is the token endpoint's up to its first "/dictation-token",
// followed by "/voice-meetings"; every request carries the account token and
// goes only over TLS to that host. Both are read anew at each call; nothing is
// cached or retried.
//
// Used on the GUI thread. Every operation throws VoiceMeetingsError (not
// linked, a refusal, an answer it cannot read), NetworkError (transport,
// time-out) or EncodingError (a value JSON cannot carry).
class VoiceMeetingsAPI : public SharedInstance<VoiceMeetingsAPI>
{
public:
    // A request ends when nothing arrives for this long...
    static constexpr std::chrono::seconds requestTimeout {120};
    // ...or, however slowly its answer trickles in, after this long in all.
    static constexpr std::chrono::minutes longestRequest {10};
    // The most of an answer that is read; a longer one is an answer it cannot read.
    static constexpr qsizetype maximumAnswerSize = 4 * 1024 * 1024;

    // `clock` stamps the notes; `scheduler` times the requests.
    VoiceMeetingsAPI(QNetworkAccessManager& network, const SettingsStore& settings, const KeychainStore& keychain,
                     const Clock& clock, Scheduler& scheduler);

    // The service's address for a token endpoint: none without "/dictation-token"
    // (case-sensitive), or when what it leads to is not an https URL with a host.
    static std::optional<QUrl> baseAddress(const QString& tokenEndpoint);
    // The address for the token endpoint the settings hold now.
    std::optional<QUrl> baseAddress() const;

    // The booked meetings in the service's order; one unreadable meeting fails the list.
    QCoro::Task<QList<CalendarMeeting>> upcoming();
    // Notes for a transcript (its speaker labels already replaced by names),
    // stamped with the current time.
    QCoro::Task<MeetingAnalysis> analyze(QString transcript, QMap<QString, QString> speakerNames,
                                         std::optional<QString> languageHint, QString title,
                                         std::optional<QString> hostSpeaker);
    // Sends a meeting to the user's dashboard.
    QCoro::Task<> upload(MeetingRecord record);
    QCoro::Task<MeetingBudget> usage();
    // Books a recording's seconds, rounded to whole ones (halves away from zero),
    // and returns the budget after it.
    QCoro::Task<MeetingBudget> reportUsage(double seconds);

    // What upload() sends for a record.
    static QJsonObject uploadBody(const MeetingRecord& record);

private:
    // The answer's body for a 2xx status. GET without a body, POST with one.
    QCoro::Task<QByteArray> call(QString path, std::optional<QJsonObject> body);
    static MeetingBudget decodeBudget(const QByteArray& body);

    QNetworkAccessManager& m_network;
    const SettingsStore& m_settings;
    const KeychainStore& m_keychain;
    const Clock& m_clock;
    Scheduler& m_scheduler;
};

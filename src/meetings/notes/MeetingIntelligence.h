#pragma once

#include "platform/SharedInstance.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

class Clock;
class MeetingStore;
class TamsoAccountStore;
class VoiceMeetingsAPI;

// Asks the meeting-notes service for a stored meeting's notes and sends
// meetings to the user's dashboard, writing the results into the meeting store
// and publishing which meetings are under way and the last failure of each.
// Nothing of it is saved. GUI thread only; every property notifies on each
// assignment.
class MeetingIntelligence final : public QObject, public SharedInstance<MeetingIntelligence>
{
    Q_OBJECT

public:
    using Ids = QSet<QUuid>;
    using ErrorTexts = QMap<QUuid, QString>;

private:
    Q_PROPERTY(Ids analysing READ analysing NOTIFY analysingChanged)
    Q_PROPERTY(Ids uploading READ uploading NOTIFY uploadingChanged)
    // The last failure of either operation, by meeting; none after a success.
    Q_PROPERTY(ErrorTexts errors READ errors NOTIFY errorsChanged)

public:
    MeetingIntelligence(VoiceMeetingsAPI& api, MeetingStore& store, const TamsoAccountStore& account,
                        const Clock& clock, QObject* parent = nullptr);
    ~MeetingIntelligence() override;

    const Ids& analysing() const { return m_analysing; }
    const Ids& uploading() const { return m_uploading; }
    const ErrorTexts& errors() const { return m_errors; }

    // Signed in, and the token endpoint leads to the service. The keychain is
    // not read: a request may still fail as not linked.
    bool isAvailable() const;

    // Requests notes for the stored meeting and stores them in it; ignored
    // while its notes are being requested or for a meeting not in the store.
    // Never throws: a failure lands in errors().
    QCoro::Task<> analyze(QUuid id);
    // Sends the stored meeting to the dashboard and stamps its uploadedAt;
    // ignored while it is being sent or for a meeting not in the store.
    QCoro::Task<> upload(QUuid id);

signals:
    void analysingChanged();
    void uploadingChanged();
    void errorsChanged();

private:
    void setAnalysing(Ids ids);
    void setUploading(Ids ids);
    void setErrors(ErrorTexts errors);
    void setError(const QUuid& id, const QString& text);
    void clearError(const QUuid& id);

    VoiceMeetingsAPI& m_api;
    MeetingStore& m_store;
    const TamsoAccountStore& m_account;
    const Clock& m_clock;
    Ids m_analysing;
    Ids m_uploading;
    ErrorTexts m_errors;
};

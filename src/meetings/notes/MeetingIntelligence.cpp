/*
 * Runs two kinds of request for a stored meeting, one for its notes and one to upload it. Each
 * coroutine copies the record, marks the meeting's id as under way, awaits the API and then writes
 * the outcome into the store or the error map. The id sets are separate, so a meeting can be
 * analysed and uploaded at the same time, but both operations share one error entry per meeting.
 * The store is asked again after the wait, because the record may have changed or gone by then.
 */
#include "meetings/notes/MeetingIntelligence.h"

#include "core/TamsoAccountStore.h"
#include "meetings/MeetingStore.h"
#include "meetings/SpeakerLabels.h"
#include "meetings/notes/VoiceMeetingsAPI.h"
#include "platform/Clock.h"
#include "platform/TamsoError.h"

#include <QPointer>

MeetingIntelligence::MeetingIntelligence(VoiceMeetingsAPI& api, MeetingStore& store, const TamsoAccountStore& account,
                                         const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_store(store)
    , m_account(account)
    , m_clock(clock)
{
}

MeetingIntelligence::~MeetingIntelligence() = default;

bool MeetingIntelligence::isAvailable() const
{
    return m_account.isSignedIn() && m_api.baseAddress().has_value();
}

QCoro::Task<> MeetingIntelligence::analyze(QUuid id)
{
    if (m_analysing.contains(id))
        co_return;
    const std::optional<MeetingRecord> record = m_store.meeting(id);
    if (!record)
        co_return;
    // Before the first wait: a second request meanwhile finds it here.
    setAnalysing(m_analysing + Ids {id});
    // This also removes a failure left by an upload of the same meeting, as both operations write
    // to the same entry.
    clearError(id);

    // The transcript is sent with speaker labels replaced by names, so the host's label is
    // translated too and the two agree.
    std::optional<QString> host = record->hostSpeaker();
    if (host)
        host = SpeakerLabels::name(*host, record->speakerNames);
    // Made before it is awaited: g++ 12 destroys temporaries of an awaited expression twice.
    QCoro::Task<MeetingAnalysis> request =
        m_api.analyze(SpeakerLabels::apply(record->speakerNames, record->transcript), record->speakerNames,
                      record->languageCode, record->title, host);
    // Taken before the wait, since this object can be destroyed while the coroutine is suspended;
    // after that only the coroutine's own locals may be touched.
    const QPointer<MeetingIntelligence> self(this);
    std::optional<MeetingAnalysis> notes;
    std::optional<QString> failure;
    try {
        notes = co_await std::move(request);
    } catch (const TamsoError& error) {
        failure = error.description();
    }
    if (!self)
        co_return;
    // As the meeting is now: edited meanwhile it keeps the edits, deleted it takes no notes.
    if (std::optional<MeetingRecord> current = notes ? m_store.meeting(id) : std::nullopt) {
        current->analysis = std::move(notes);
        m_store.update(std::move(*current));
    }
    if (failure)
        setError(id, *failure);
    // Removed last, so a listener to analysingChanged finds the notes or the error already in
    // place. The id is taken out of the current set, not a copy from before the wait, so meetings
    // that started or finished meanwhile keep their state.
    setAnalysing(m_analysing - Ids {id});
}

QCoro::Task<> MeetingIntelligence::upload(QUuid id)
{
    if (m_uploading.contains(id))
        co_return;
    const std::optional<MeetingRecord> record = m_store.meeting(id);
    if (!record)
        co_return;
    setUploading(m_uploading + Ids {id});
    clearError(id);

    QCoro::Task<> request = m_api.upload(*record);
    const QPointer<MeetingIntelligence> self(this);
    std::optional<QString> failure;
    try {
        co_await std::move(request);
    } catch (const TamsoError& error) {
        failure = error.description();
    }
    if (!self)
        co_return;
    if (failure) {
        setError(id, *failure);
    } else if (std::optional<MeetingRecord> current = m_store.meeting(id)) {
        // The stamp is the time the answer arrived. It goes on the record as it is now, so edits
        // made during the upload are kept although they were not sent.
        current->uploadedAt = m_clock.now();
        m_store.update(std::move(*current));
    }
    setUploading(m_uploading - Ids {id});
}

void MeetingIntelligence::setAnalysing(Ids ids)
{
    m_analysing = std::move(ids);
    emit analysingChanged();
}

void MeetingIntelligence::setUploading(Ids ids)
{
    m_uploading = std::move(ids);
    emit uploadingChanged();
}

void MeetingIntelligence::setErrors(ErrorTexts errors)
{
    m_errors = std::move(errors);
    emit errorsChanged();
}

void MeetingIntelligence::setError(const QUuid& id, const QString& text)
{
    ErrorTexts errors = m_errors;
    errors.insert(id, text);
    setErrors(std::move(errors));
}

void MeetingIntelligence::clearError(const QUuid& id)
{
    ErrorTexts errors = m_errors;
    errors.remove(id);
    setErrors(std::move(errors));
}

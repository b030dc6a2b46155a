#pragma once

#include "platform/SharedInstance.h"

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// The one meeting recorder as the application shell, the recording badge and
// the detector see it: its phase and published state, and starting and
// stopping a recording. Recording itself is not built yet: this recorder stays
// idle, start() and stop() return at once.
class MeetingRecorder : public QObject, public SharedInstance<MeetingRecorder>
{
    Q_OBJECT
    Q_PROPERTY(std::optional<QDateTime> startedAt READ startedAt NOTIFY startedAtChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString liveLine READ liveLine NOTIFY liveLineChanged)
    Q_PROPERTY(double audioLevel READ audioLevel NOTIFY audioLevelChanged)
    Q_PROPERTY(bool isScreenRecording READ isScreenRecording NOTIFY isScreenRecordingChanged)
    Q_PROPERTY(std::optional<QDateTime> lastSpeechAt READ lastSpeechAt NOTIFY lastSpeechAtChanged)

public:
    // Where the recorder stands. Equal when the cases are equal and, for
    // Failed, the messages too.
    class Phase
    {
    public:
        enum Kind {
            Idle,
            Starting,
            Recording,
            Stopping,
            Failed,
        };

        Phase() = default;
        Phase(Kind kind)
            : m_kind(kind)
        {
        }
        static Phase failed(QString message);

        Kind kind() const { return m_kind; }
        // Empty unless the phase is Failed.
        const QString& message() const { return m_message; }
        // Starting, recording or stopping: the tray shows it, and quitting waits for it.
        bool isBusy() const;

        friend bool operator==(const Phase&, const Phase&) = default;

    private:
        Kind m_kind = Idle;
        QString m_message;
    };

    explicit MeetingRecorder(QObject* parent = nullptr);
    ~MeetingRecorder() override;

    const Phase& phase() const { return m_phase; }
    // The start of the current recording; none while none runs.
    const std::optional<QDateTime>& startedAt() const { return m_startedAt; }
    // The current or last recording's title; "Meeting" before the first.
    const QString& title() const { return m_title; }
    // One line of live transcript, or what happens to the transcription.
    const QString& liveLine() const { return m_liveLine; }
    // The microphone's smoothed level, 0 to 1.
    double audioLevel() const { return m_audioLevel; }
    // A movie of the screen is being written.
    bool isScreenRecording() const { return m_isScreenRecording; }
    // When the last final words arrived; none since the recording started.
    const std::optional<QDateTime>& lastSpeechAt() const { return m_lastSpeechAt; }

    // Begins a recording when the recorder is idle or failed; failures show in
    // the phase. The tray menu passes no title, the source "manual" and no
    // calendar meeting.
    virtual QCoro::Task<> start(std::optional<QString> title, QString source, std::optional<QString> calendarMeetingID);
    // Ends the running recording and stores it.
    virtual QCoro::Task<> stop();

signals:
    // Each on every assignment of its property.
    void phaseChanged();
    void startedAtChanged();
    void titleChanged();
    void liveLineChanged();
    void audioLevelChanged();
    void isScreenRecordingChanged();
    void lastSpeechAtChanged();

protected:
    void setPhase(Phase phase);
    void setStartedAt(std::optional<QDateTime> startedAt);
    void setTitle(QString title);
    void setLiveLine(QString liveLine);
    void setAudioLevel(double level);
    void setIsScreenRecording(bool recording);
    void setLastSpeechAt(std::optional<QDateTime> lastSpeechAt);

private:
    Phase m_phase;
    std::optional<QDateTime> m_startedAt;
    QString m_title;
    QString m_liveLine;
    double m_audioLevel = 0;
    bool m_isScreenRecording = false;
    std::optional<QDateTime> m_lastSpeechAt;
};

Q_DECLARE_METATYPE(MeetingRecorder::Phase)

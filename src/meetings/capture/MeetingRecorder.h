#pragma once

#include "platform/SharedInstance.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// The one meeting recorder as the application shell drives it: its phase, and
// starting and stopping a recording. Recording itself is not built yet: this
// recorder stays idle, start() and stop() return at once.
class MeetingRecorder : public QObject, public SharedInstance<MeetingRecorder>
{
    Q_OBJECT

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

    // Begins a recording when the recorder is idle or failed; failures show in
    // the phase. The tray menu passes no title, the source "manual" and no
    // calendar meeting.
    virtual QCoro::Task<> start(std::optional<QString> title, QString source, std::optional<QString> calendarMeetingID);
    // Ends the running recording and stores it.
    virtual QCoro::Task<> stop();

signals:
    // On every assignment of the phase.
    void phaseChanged();

protected:
    void setPhase(Phase phase);

private:
    Phase m_phase;
};

Q_DECLARE_METATYPE(MeetingRecorder::Phase)

#pragma once

#include <QObject>
#include <QString>

#include <chrono>

class QProcess;

// Starts calendar reader processes (see CalendarReaderMain.cpp) for the
// queries of one app, one ahead of need when asked to. A reader started ahead
// has loaded, reached the calendar registry and opened the calendars while it
// waits for its request, so a query's time goes to reading: on a loaded
// machine that start-up alone could outlast the time a query has.
// A reader that waits holds no processor time; it ends with the app.
class CalendarReaders final : public QObject
{
    Q_OBJECT

public:
    // Each reader may use `answerWithin` and two more seconds of processor
    // time, should it be left running past every deadline of its query.
    CalendarReaders(QString readerPath, std::chrono::milliseconds answerWithin, QObject* parent = nullptr);
    // A reader that waits is killed, and reaped once it has gone.
    ~CalendarReaders() override;
    CalendarReaders(const CalendarReaders&) = delete;
    CalendarReaders& operator=(const CalendarReaders&) = delete;

    // A reader waiting for its request on its standard input, now owned by
    // `owner`: the one started ahead if it still runs, or one started now.
    // Its standard error is the app's. It may have ended already (it could
    // not start, or found no calendar service): its state says so.
    QProcess* take(QObject* owner);
    // Starts a reader ahead, unless one waits already.
    void startAhead();
    // The reader started ahead is not used (the calendars changed).
    void dropAhead();

    const QString& readerPath() const { return m_readerPath; }

    // Kills a reader without waiting for it: its process object goes once
    // the process has.
    static void reap(QProcess* reader);

private:
    QProcess* start(QObject* owner) const;

    QString m_readerPath;
    qint64 m_cpuLimitSeconds;
    QProcess* m_ahead = nullptr;
};

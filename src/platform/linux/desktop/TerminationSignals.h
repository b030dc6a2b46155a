#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT as a Qt signal on the thread that made the watcher, so a
// request to stop from the session or a terminal takes the app's own quit path
// instead of ending the process on the spot. One watcher per process.
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    // Gives both signals back their default action.
    ~TerminationSignals() override;

    // False when the signals could not be taken over; they then end the process as usual.
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
};

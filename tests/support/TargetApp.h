#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <functional>

// The test target application (tests/support/target-app) in its own process, and
// what it reported: see the protocol at the top of TargetAppMain.cpp. Waiting here
// runs the caller's event loop, so the caller can serve the target meanwhile (its
// clipboard requests, for one).
class TargetApp : public QObject
{
    Q_OBJECT

public:
    using Timeout = std::chrono::milliseconds;
    static constexpr Timeout defaultTimeout {20000};

    explicit TargetApp(QObject* parent = nullptr);
    ~TargetApp() override;

    // Another copy of the program (under another name), and its arguments
    // (see TargetAppMain.cpp); both before start().
    static QString programPath();
    void setProgram(const QString& path) { m_process.setProgram(path); }
    void setArguments(const QStringList& arguments) { m_process.setArguments(arguments); }

    // Starts it on `environment`'s display and waits until its window is on screen.
    bool start(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    void stop();

    qint32 processId() const { return m_processId; }
    quint64 window() const { return m_window; }

    // Sends a command and waits for its reply; an empty object when none came.
    QJsonObject request(QJsonObject command, Timeout timeout = defaultTimeout);
    // Convenience for the commands that take a field.
    QJsonObject request(const QString& command, const QJsonObject& arguments = {});

    // The field's text as last reported.
    QString text(const QString& field) const;
    // Until the field reports `text`; false on time-out.
    bool waitForText(const QString& field, const QString& text, Timeout timeout = defaultTimeout);
    // Until the field's reported text stops changing for `quiet`.
    QString settledText(const QString& field, Timeout quiet, Timeout timeout = defaultTimeout);
    // Until an event satisfies `matches`, looking at those already received too.
    bool waitForEvent(const std::function<bool(const QJsonObject&)>& matches, Timeout timeout = defaultTimeout);
    QList<QJsonObject> events() const { return m_events; }

    // Runs the event loop until `done` or the time-out; returns `done()`.
    static bool waitUntil(const std::function<bool()>& done, Timeout timeout);

signals:
    void eventReceived(const QJsonObject& event);

private:
    void readOutput();

    QProcess m_process;
    QByteArray m_pending;
    QList<QJsonObject> m_events;
    QList<QJsonObject> m_replies;
    qint32 m_processId = 0;
    quint64 m_window = 0;
    int m_nextId = 1;
};

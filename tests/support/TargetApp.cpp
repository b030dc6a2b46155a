/*
 * Runs the test target program as a child process and exchanges JSON objects with it, one per
 * line. Commands go to its standard input; readOutput() sorts what comes back into replies, which
 * request() takes out by id, and events, which are kept in order of arrival for text() and the
 * waiting methods. Those waits go through waitUntil(), which runs the event loop that delivers the
 * output.
 */
#include "TargetApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>

using namespace Qt::StringLiterals;

TargetApp::TargetApp(QObject* parent)
    : QObject(parent)
{
    m_process.setProgram(programPath());
    // Standard error goes straight to the test's own, which leaves standard output to the
    // protocol.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &TargetApp::readOutput);
}

QString TargetApp::programPath()
{
    return QStringLiteral(TAMSO_TEST_TARGET_APP);
}

TargetApp::~TargetApp()
{
    stop();
}

bool TargetApp::start(const QProcessEnvironment& environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.start();
    if (!m_process.waitForStarted(int(defaultTimeout.count()))) {
        return false;
    }
    if (!waitForEvent([](const QJsonObject& e) { return e.value(u"event"_s) == u"ready"_s; })) {
        return false;
    }
    // waitForEvent() only tells that a match exists, so the ready event is looked up again for its
    // process id and window. The window id comes as a string and is parsed as 64 bits.
    for (const QJsonObject& event : std::as_const(m_events)) {
        if (event.value(u"event"_s) == u"ready"_s) {
            m_processId = event.value(u"pid"_s).toInt();
            m_window = event.value(u"window"_s).toString().toULongLong();
        }
    }
    return true;
}

void TargetApp::stop()
{
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    // Asks first: the quit command, then end of input. A target still running after 5 s is killed.
    m_process.write(R"({"command":"quit"})"
                    "\n");
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QJsonObject TargetApp::request(QJsonObject command, Timeout timeout)
{
    const int id = m_nextId++;
    command.insert(u"id"_s, id);
    m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    QJsonObject reply;
    waitUntil(
        [&] {
            // Replies to other ids stay in the list for the requests they belong to.
            for (qsizetype i = 0; i < m_replies.size(); ++i) {
                if (m_replies[i].value(u"id"_s).toInt() == id) {
                    reply = m_replies.takeAt(i);
                    return true;
                }
            }
            // An exited target can no longer answer, so the wait ends early and the reply stays
            // empty.
            return m_process.state() == QProcess::NotRunning;
        },
        timeout);
    return reply;
}

QJsonObject TargetApp::request(const QString& command, const QJsonObject& arguments)
{
    QJsonObject full = arguments;
    full.insert(u"command"_s, command);
    return request(full);
}

QString TargetApp::text(const QString& field) const
{
    // Newest first, so the latest report for the field wins.
    for (auto it = m_events.crbegin(); it != m_events.crend(); ++it) {
        if (it->value(u"event"_s) == u"text"_s && it->value(u"field"_s) == field) {
            return it->value(u"text"_s).toString();
        }
    }
    return {};
}

bool TargetApp::waitForText(const QString& field, const QString& text, Timeout timeout)
{
    return waitUntil([&] { return this->text(field) == text; }, timeout);
}

QString TargetApp::settledText(const QString& field, Timeout quiet, Timeout timeout)
{
    QElapsedTimer total;
    total.start();
    // No list has size -1, so the first pass always starts the quiet period afresh. Any new event
    // restarts it, not only one about this field.
    qsizetype seen = -1;
    QElapsedTimer sinceChange;
    sinceChange.start();
    while (total.elapsed() < timeout.count()) {
        if (m_events.size() != seen) {
            seen = m_events.size();
            sinceChange.restart();
        } else if (sinceChange.elapsed() >= quiet.count()) {
            break;
        }
        // Sleeps 10 ms at most, so with a quiet period of 200 ms the elapsed time is checked about
        // twenty times.
        waitUntil([&] { return m_events.size() != seen; }, std::min(quiet, Timeout(10)));
    }
    return text(field);
}

bool TargetApp::waitForEvent(const std::function<bool(const QJsonObject&)>& matches, Timeout timeout)
{
    return waitUntil([&] { return std::any_of(m_events.cbegin(), m_events.cend(), matches); }, timeout);
}

bool TargetApp::waitUntil(const std::function<bool()>& done, Timeout timeout)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the time left, so even a zero time-out checks it once. After
    // that it is tested about every 5 ms, whether or not an event arrived.
    while (!done()) {
        const qint64 left = timeout.count() - timer.elapsed();
        if (left <= 0) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(std::min<qint64>(left, 5), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void TargetApp::readOutput()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    // One read may hold several lines or end inside one; an unfinished line stays in m_pending
    // until its newline arrives.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.first(end);
        m_pending.remove(0, end + 1);
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.isEmpty()) {
            continue; // not ours (a library's chatter)
        }
        if (object.contains(u"reply"_s)) {
            m_replies.append(object);
        } else {
            m_events.append(object);
            emit eventReceived(object);
        }
    }
}

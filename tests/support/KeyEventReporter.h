#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>

// Runs tamso-key-event-reporter, a window of another process that has the keyboard focus
// and reports each key and mouse button event it gets ("key-press 65", "button-release 9").
class KeyEventReporter
{
public:
    ~KeyEventReporter()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Starts the window on `display` and waits until it has the focus.
    bool start(const QByteArray& display)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TAMSO_KEY_EVENT_REPORTER), QStringList());
        if (!waitForLineStarting(QStringLiteral("ready "), 20000)) {
            return false;
        }
        const QStringList ready = m_lines.takeLast().split(QLatin1Char(' '));
        m_geometry = QRect(ready.at(1).toInt(), ready.at(2).toInt(), ready.at(3).toInt(), ready.at(4).toInt());
        m_lines.clear();
        return true;
    }

    // The window on the screen.
    QRect geometry() const { return m_geometry; }

    // Every event reported since the start or the last `clear()`.
    const QStringList& lines()
    {
        readAvailable();
        return m_lines;
    }
    void clear()
    {
        readAvailable();
        m_lines.clear();
    }

    // Waits until `line` was reported.
    bool waitFor(const QString& line, int timeoutMs = 5000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!lines().contains(line)) {
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime()))) {
                return lines().contains(line);
            }
        }
        return true;
    }

private:
    bool waitForLineStarting(const QString& prefix, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (lines().isEmpty() || !m_lines.last().startsWith(prefix)) {
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime()))) {
                return false;
            }
        }
        return true;
    }

    void readAvailable()
    {
        while (m_process.canReadLine()) {
            m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
        }
    }

    QProcess m_process;
    QStringList m_lines;
    QRect m_geometry;
};

/*
 * Collects the messages of the "tamso.calendar" category through a Qt message handler installed
 * for the object's lifetime, so that a test can count lines by a fragment, while messages of other
 * categories go on to the handler that was there before.
 */
#pragma once

#include <QMessageLogContext>
#include <QStringList>

#include <algorithm>

// The calendar reading's log lines while it lives, kept instead of printed.
class CalendarLog
{
public:
    CalendarLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&CalendarLog::handle);
    }
    ~CalendarLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    CalendarLog(const CalendarLog&) = delete;
    CalendarLog& operator=(const CalendarLog&) = delete;

    // The lines that hold `fragment`.
    qsizetype count(const QString& fragment) const
    {
        return std::count_if(m_lines.cbegin(), m_lines.cend(),
                             [&](const QString& line) { return line.contains(fragment); });
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_current && qstrcmp(context.category, "tamso.calendar") == 0) {
            s_current->m_lines.append(message);
            return;
        }
        s_current->m_previous(type, context, message);
    }

    // Qt's handler is a plain function without user data, so it finds its object here. Keep one
    // log alive at a time.
    static inline CalendarLog* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

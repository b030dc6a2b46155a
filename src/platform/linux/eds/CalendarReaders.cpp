#include "platform/linux/eds/CalendarReaders.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>

CalendarReaders::CalendarReaders(QString readerPath, std::chrono::milliseconds answerWithin, QObject* parent)
    : QObject(parent)
    , m_readerPath(std::move(readerPath))
    , m_cpuLimitSeconds(std::chrono::ceil<std::chrono::seconds>(answerWithin).count() + 2)
{
}

CalendarReaders::~CalendarReaders()
{
    dropAhead();
}

QProcess* CalendarReaders::take(QObject* owner)
{
    QProcess* reader = std::exchange(m_ahead, nullptr);
    if (reader && reader->state() != QProcess::NotRunning) {
        reader->setParent(owner);
        return reader;
    }
    if (reader) {
        reap(reader);
    }
    return start(owner);
}

void CalendarReaders::startAhead()
{
    if (!m_ahead) {
        m_ahead = start(this);
    }
}

void CalendarReaders::dropAhead()
{
    if (m_ahead) {
        reap(std::exchange(m_ahead, nullptr));
    }
}

QProcess* CalendarReaders::start(QObject* owner) const
{
    auto* reader = new QProcess(owner);
    // Its warnings are the app's.
    reader->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader->start(m_readerPath,
                  {QString::number(QCoreApplication::applicationPid()), QString::number(m_cpuLimitSeconds)});
    return reader;
}

// Deleting the process object sooner would wait on this thread for the
// process to end (for up to half a minute when it is stuck in the kernel).
// One that has not ended when the app quits is left to the system, which ends
// it with the app.
void CalendarReaders::reap(QProcess* reader)
{
    reader->disconnect();
    reader->setParent(nullptr);
    if (reader->state() == QProcess::NotRunning) {
        reader->deleteLater();
        return;
    }
    // Never destroyed: what it holds outlives quitting.
    static auto* dying = new QSet<QProcess*>();
    dying->insert(reader);
    QObject::connect(reader, &QProcess::finished, reader, [reader] {
        dying->remove(reader);
        reader->deleteLater();
    });
    reader->kill();
}

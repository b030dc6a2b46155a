#include "platform/linux/eds/CalendarQuery.h"

#include "platform/linux/eds/CalendarReaders.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QtEndian>

#include <fcntl.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcCalendar)

CalendarQuery::CalendarQuery(CalendarReaders& readers, CalendarReadRequest request,
                             std::chrono::milliseconds answerWithin, std::chrono::milliseconds eventWithin,
                             QObject* parent)
    : QObject(parent)
    , m_readers(readers)
    , m_request(std::move(request))
    , m_eventWithin(eventWithin)
{
    m_promise.start();
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, &CalendarQuery::timeUp);
    m_eventTimer.setSingleShot(true);
    m_eventTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_eventTimer, &QTimer::timeout, this, &CalendarQuery::eventTimeUp);
    m_deadline.start(answerWithin);
    startReader();
}

CalendarQuery::~CalendarQuery()
{
    stopReader();
    if (!m_settled) {
        m_promise.future().cancel();
        m_promise.finish();
    }
}

void CalendarQuery::startReader()
{
    m_buffer.clear();
    m_headerRead = false;
    m_expanding.reset();
    QProcess* reader = m_readers.take(this);
    m_reader = reader;
    connect(reader, &QProcess::readyReadStandardOutput, this, &CalendarQuery::readRecords);
    connect(reader, &QProcess::finished, this, [this, reader](int exitCode, QProcess::ExitStatus exitStatus) {
        if (m_reader == reader) {
            readerEnded(exitCode, exitStatus);
        }
    });
    // Queued: a reader taken here may have told its start, or its end, before
    // anyone listened, and nothing is answered from inside the constructor.
    connect(
        reader, &QProcess::errorOccurred, this, [this, reader] { readerFailed(reader); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this,
        [this, reader] {
            if (m_reader != reader) {
                return;
            }
            if (reader->state() == QProcess::NotRunning) {
                readerFailed(reader);
                return;
            }
            readRecords();
        },
        Qt::QueuedConnection);
    reader->write(m_request.encoded());
    reader->closeWriteChannel();
}

void CalendarQuery::readerFailed(QProcess* reader)
{
    if (m_reader != reader) {
        return;
    }
    if (reader->error() == QProcess::FailedToStart) {
        qCWarning(lcCalendar, "cannot start the calendar reader %s: %s", qUtf8Printable(m_readers.readerPath()),
                  qUtf8Printable(reader->errorString()));
        readerEnded(-1, QProcess::CrashExit);
        return;
    }
    if (reader->state() == QProcess::NotRunning) {
        // Ended before this query took it: what it wrote is read first.
        readRecords();
        if (m_reader == reader) {
            readerEnded(reader->exitCode(), reader->exitStatus());
        }
    }
}

void CalendarQuery::readRecords()
{
    if (!m_reader) {
        return;
    }
    m_buffer += m_reader->readAllStandardOutput();
    if (!m_headerRead) {
        if (m_buffer.size() < CalendarReadRecord::streamHeaderSize) {
            return;
        }
        if (m_buffer.first(CalendarReadRecord::streamHeaderSize) != CalendarReadRecord::streamHeader()) {
            qCWarning(lcCalendar, "the calendar reader %s writes what this app does not read",
                      qUtf8Printable(m_readers.readerPath()));
            endEarly();
            return;
        }
        m_headerRead = true;
        m_buffer.remove(0, CalendarReadRecord::streamHeaderSize);
    }
    const qsizetype maxSize = CalendarReadRecord::maxSize(m_request.maxOccurrencesPerEvent);
    qsizetype at = 0;
    while (m_buffer.size() - at >= 4) {
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + at);
        if (length > quint32(maxSize)) {
            qCWarning(lcCalendar, "the calendar reader told too much at once");
            endEarly();
            return;
        }
        if (m_buffer.size() - at - 4 < qsizetype(length)) {
            break;
        }
        const std::optional<CalendarReadRecord> record = CalendarReadRecord::decoded(
            QByteArray::fromRawData(m_buffer.constData() + at + 4, length), m_request.maxOccurrencesPerEvent);
        at += 4 + length;
        if (!record) {
            qCWarning(lcCalendar, "the calendar reader told a record that does not read");
            endEarly();
            return;
        }
        if (!take(*record)) {
            return;
        }
    }
    m_buffer.remove(0, at);
}

void CalendarQuery::readPending()
{
    // Emits what it reads, and the reader's end, before it returns.
    if (m_reader) {
        m_reader->waitForReadyRead(0);
    }
}

void CalendarQuery::endEarly()
{
    stopReader();
    settle();
}

// Whether to read on.
bool CalendarQuery::take(const CalendarReadRecord& record)
{
    using Kind = CalendarReadRecord::Kind;
    switch (record.kind) {
    case Kind::Occurrences:
        for (const CalendarEvent& occurrence : record.occurrences) {
            if (m_events.size() >= m_request.maxOccurrences) {
                break;
            }
            m_events.append(occurrence);
        }
        return true;
    case Kind::SinglesRead:
        m_singlesRead = true;
        m_request.readSingles = false;
        return true;
    case Kind::ExpansionStarts:
        m_expanding = record.version;
        m_expandingSince = readerCpuTime();
        m_eventTimer.start(m_eventWithin);
        return true;
    case Kind::ExpansionEnds:
        m_eventTimer.stop();
        m_expanding.reset();
        // A reader that follows this one does not read it again.
        m_request.skipped.append(EventDigest::of(record.version));
        return true;
    case Kind::Malformed:
    case Kind::TooCostly:
    case Kind::OutOfTime:
        m_request.skipped.append(EventDigest::of(record.version));
        Q_EMIT leftOut(record.version, record.kind);
        return true;
    case Kind::OverBudget:
        Q_EMIT overBudget(record.version);
        return true;
    case Kind::Done:
        stopReader();
        settle();
        return false;
    }
    return true;
}

void CalendarQuery::readerEnded(int exitCode, int exitStatus)
{
    if (m_settled || !m_reader) {
        return;
    }
    if (exitStatus == QProcess::NormalExit && exitCode == CalendarReadRequest::refusedStatus) {
        qCWarning(lcCalendar, "the calendar reader %s refused its request", qUtf8Printable(m_readers.readerPath()));
        Q_EMIT refused();
    }
    // Ended before it was done, and not by a deadline of ours: nothing is
    // blamed for it. An event it was expanding is passed over for this query
    // only, and the events after it are read while there is time.
    const std::optional<EventVersion> expanding = m_expanding;
    stopReader();
    if (expanding && m_deadline.remainingTime() > m_eventWithin.count()) {
        m_request.skipped.append(EventDigest::of(*expanding));
        startReader();
        return;
    }
    settle();
}

void CalendarQuery::timeUp()
{
    readPending();
    if (m_settled) {
        return;
    }
    // The event being expanded is left out for good only when it had used up
    // its own share: one that merely started late is read next time.
    const std::optional<EventVersion> late = m_expanding;
    const std::optional<std::chrono::milliseconds> used = eventTimeUsed();
    const bool overBudget = late && used && *used >= m_eventWithin;
    stopReader();
    if (overBudget) {
        Q_EMIT leftOut(*late, CalendarReadRecord::Kind::OutOfTime);
    }
    settle();
}

std::optional<std::chrono::milliseconds> CalendarQuery::eventTimeUsed() const
{
    const std::optional<std::chrono::milliseconds> now = readerCpuTime();
    if (!now || !m_expandingSince) {
        return std::nullopt;
    }
    return *now - *m_expandingSince;
}

void CalendarQuery::eventTimeUp()
{
    if (m_settled || !m_expanding) {
        return;
    }
    // The expansion may have ended, or the reader with it, in what is waiting
    // to be read.
    const QProcess* reader = m_reader;
    readPending();
    if (m_settled || m_reader != reader || !m_expanding || m_eventTimer.isActive()) {
        return;
    }
    // The budget is the reader's own time: on a busy machine it gets less of
    // the clock's, and an event is not left out for that.
    if (const std::optional<std::chrono::milliseconds> used = eventTimeUsed(); used && *used < m_eventWithin) {
        m_eventTimer.start(std::max(m_eventWithin - *used, std::chrono::milliseconds(10)));
        return;
    }
    const EventVersion late = *m_expanding;
    stopReader();
    m_request.skipped.append(EventDigest::of(late));
    Q_EMIT leftOut(late, CalendarReadRecord::Kind::OutOfTime);
    // The events after it get what is left of the query's time.
    if (m_deadline.remainingTime() > m_eventWithin.count()) {
        startReader();
    } else {
        settle();
    }
}

std::optional<std::chrono::milliseconds> CalendarQuery::readerCpuTime() const
{
    if (!m_reader || m_reader->processId() <= 0) {
        return std::nullopt;
    }
    // The expansion runs on the reader's main thread, whose identifier is the
    // process's; its other threads (D-Bus's) do not count against an event.
    const QByteArray pid = QByteArray::number(m_reader->processId());
    const QByteArray path = "/proc/" + pid + "/task/" + pid + "/stat";
    const int file = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        return std::nullopt;
    }
    // A line of some 52 numbers and the program's name, which is ours.
    char buffer[1024];
    const ssize_t size = ::read(file, buffer, sizeof buffer - 1);
    ::close(file);
    if (size <= 0) {
        return std::nullopt;
    }
    const QByteArray line(buffer, size);
    // utime and stime: the 14th and 15th fields, the 12th and 13th after the name.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    bool userRead = false;
    bool systemRead = false;
    const qint64 ticks = fields.value(11).toLongLong(&userRead) + fields.value(12).toLongLong(&systemRead);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!userRead || !systemRead || perSecond <= 0) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(ticks * 1000 / perSecond);
}

void CalendarQuery::stopReader()
{
    m_eventTimer.stop();
    m_expanding.reset();
    if (!m_reader) {
        return;
    }
    CalendarReaders::reap(std::exchange(m_reader, nullptr));
}

void CalendarQuery::settle()
{
    if (m_settled) {
        return;
    }
    m_settled = true;
    m_deadline.stop();
    m_promise.addResult(m_singlesRead ? Answer(std::move(m_events)) : std::nullopt);
    m_promise.finish();
    Q_EMIT finished();
}

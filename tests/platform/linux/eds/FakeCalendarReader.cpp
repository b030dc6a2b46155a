// A stand-in for the calendar reader that tells what the real one never does,
// for the tests of what the app makes of it (see TestEdsCalendarEvents). What
// it tells comes from TAMSO_FAKE_READER:
//  - "corrupt": a meeting, then a record that does not decode in the middle
//    of the answer, then another meeting;
//  - "huge": a meeting, then a record of ten million occurrences.
#include "platform/linux/eds/CalendarReadRecord.h"

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QtEndian>

#include <cerrno>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

void writeAll(const QByteArray& data)
{
    const char* next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, next, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            ::_exit(3);
        next += written;
        left -= written;
    }
}

QByteArray readRequest()
{
    QByteArray data;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return data;
        data.append(buffer, read);
    }
}

CalendarReadRecord meeting(const CalendarReadRequest& request, const QString& uid)
{
    CalendarEvent event;
    event.eventID = uid;
    event.title = uid;
    event.location = QStringLiteral("https://meet.google.com/abc-defg-hij");
    event.start = QDateTime::fromSecsSinceEpoch(request.from + 960, Qt::UTC);
    event.end = event.start->addSecs(1800);
    return {CalendarReadRecord::Kind::Occurrences, {}, {event}};
}

QByteArray framed(const QByteArray& payload)
{
    QByteArray data(4, '\0');
    qToBigEndian(quint32(payload.size()), data.data());
    return data + payload;
}

// As the reader writes occurrences, with `count` of them, each without times.
QByteArray manyOccurrences(quint32 count)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << quint8(CalendarReadRecord::Kind::Occurrences) << QString() << QString() << count << QString() << QString();
    out << false << false << false << quint8(0) << false << false << false << false;
    const QByteArray noTimes(2 * qsizetype(count), '\0');
    out.writeRawData(noTimes.constData(), int(noTimes.size()));
    return payload;
}

void letTheAppRead()
{
    // So that the app reads what came before on its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

} // namespace

int main()
{
    const QByteArray mode = qgetenv("TAMSO_FAKE_READER");
    writeAll(CalendarReadRecord::streamHeader());
    const std::optional<CalendarReadRequest> request = CalendarReadRequest::decoded(readRequest());
    if (!request)
        return CalendarReadRequest::refusedStatus;
    writeAll(meeting(*request, QStringLiteral("Due")).framed());
    writeAll(CalendarReadRecord {CalendarReadRecord::Kind::SinglesRead, {}, {}}.framed());
    letTheAppRead();
    if (mode == "corrupt") {
        writeAll(framed(QByteArray("\xee\x01\x02\x03\x04\x05", 6)));
        letTheAppRead();
        writeAll(meeting(*request, QStringLiteral("After")).framed());
    } else if (mode == "huge") {
        writeAll(framed(manyOccurrences(10'000'000)));
    }
    writeAll(CalendarReadRecord {CalendarReadRecord::Kind::Done, {}, {}}.framed());
    return 0;
}

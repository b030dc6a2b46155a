#include "platform/linux/eds/CalendarReadRecord.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace {

constexpr quint32 requestVersion = 1;

QDataStream& operator<<(QDataStream& out, const EventVersion& version)
{
    return out << version.uid << version.stamp;
}

QDataStream& operator>>(QDataStream& in, EventVersion& version)
{
    return in >> version.uid >> version.stamp;
}

template<typename T>
void writeOptional(QDataStream& out, const std::optional<T>& value)
{
    out << bool(value);
    if (value) {
        out << *value;
    }
}

template<typename T>
void readOptional(QDataStream& in, std::optional<T>& value)
{
    bool present = false;
    in >> present;
    value.reset();
    if (present) {
        T read;
        in >> read;
        value = std::move(read);
    }
}

// The occurrences of one component share every text: they are written once.
void writeOccurrences(QDataStream& out, const QList<CalendarEvent>& occurrences)
{
    out << quint32(occurrences.size());
    if (occurrences.isEmpty()) {
        return;
    }
    const CalendarEvent& first = occurrences.front();
    out << first.eventID << first.calendarItemID;
    writeOptional(out, first.title);
    out << first.allDay << first.cancelled << quint8(first.participation);
    writeOptional(out, first.url);
    writeOptional(out, first.location);
    writeOptional(out, first.notes);
    writeOptional(out, first.structuredLocationTitle);
    for (const CalendarEvent& occurrence : occurrences) {
        writeOptional(out, occurrence.start);
        writeOptional(out, occurrence.end);
    }
}

bool readOccurrences(QDataStream& in, QList<CalendarEvent>& occurrences)
{
    quint32 count = 0;
    in >> count;
    if (count == 0) {
        return true;
    }
    // Each takes at least two bytes.
    if (count > quint32(CalendarReadRecord::maxSize / 2)) {
        return false;
    }
    CalendarEvent shared;
    quint8 participation = 0;
    in >> shared.eventID >> shared.calendarItemID;
    readOptional(in, shared.title);
    in >> shared.allDay >> shared.cancelled >> participation;
    if (participation > quint8(CalendarEvent::Participation::Tentative)) {
        return false;
    }
    shared.participation = CalendarEvent::Participation(participation);
    readOptional(in, shared.url);
    readOptional(in, shared.location);
    readOptional(in, shared.notes);
    readOptional(in, shared.structuredLocationTitle);
    for (quint32 index = 0; index < count && in.status() == QDataStream::Ok; ++index) {
        CalendarEvent occurrence = shared;
        readOptional(in, occurrence.start);
        readOptional(in, occurrence.end);
        occurrences.append(std::move(occurrence));
    }
    return in.status() == QDataStream::Ok;
}

} // namespace

QByteArray CalendarReadRequest::encoded() const
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << requestVersion << from << to << identityAddress << sourceUids << readSingles << qint32(skipped.size());
    for (const EventVersion& version : skipped) {
        out << version;
    }
    out << maxOccurrences << maxOccurrencesPerEvent << expansionSteps << expansionStepsPerEvent;
    return data;
}

std::optional<CalendarReadRequest> CalendarReadRequest::decoded(const QByteArray& data)
{
    QDataStream in(data);
    quint32 version = 0;
    in >> version;
    if (version != requestVersion) {
        return std::nullopt;
    }
    CalendarReadRequest request;
    qint32 skippedCount = 0;
    in >> request.from >> request.to >> request.identityAddress >> request.sourceUids >> request.readSingles
        >> skippedCount;
    for (qint32 index = 0; index < skippedCount && in.status() == QDataStream::Ok; ++index) {
        EventVersion skipped;
        in >> skipped;
        request.skipped.append(std::move(skipped));
    }
    in >> request.maxOccurrences >> request.maxOccurrencesPerEvent >> request.expansionSteps
        >> request.expansionStepsPerEvent;
    if (in.status() != QDataStream::Ok) {
        return std::nullopt;
    }
    return request;
}

QByteArray CalendarReadRecord::framed() const
{
    QByteArray data(4, '\0');
    {
        QDataStream out(&data, QIODevice::Append);
        out << quint8(kind) << version;
        writeOccurrences(out, occurrences);
    }
    qToBigEndian(quint32(data.size() - 4), data.data());
    return data;
}

std::optional<CalendarReadRecord> CalendarReadRecord::decoded(const QByteArray& payload)
{
    QDataStream in(payload);
    quint8 kind = 0;
    CalendarReadRecord record;
    in >> kind >> record.version;
    if (kind < quint8(Kind::Occurrences) || kind > quint8(Kind::Done)) {
        return std::nullopt;
    }
    record.kind = Kind(kind);
    if (in.status() != QDataStream::Ok || !readOccurrences(in, record.occurrences)) {
        return std::nullopt;
    }
    return record;
}

/*
 * Turns the calendar reader's request and records into bytes and back through QDataStream. A
 * request is one block that opens with a version number. The answer is a stream: a fixed header,
 * then records, each a length and its payload. Fields carry no tags, so a writer and its reader
 * must keep the same order and types, and a change to them calls for a new version number.
 * Decoding gives nothing for a block it refuses.
 */
#include "platform/linux/eds/CalendarReadRecord.h"

#include "platform/linux/eds/CalendarEventFromComponent.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

#include <cstring>

namespace {

constexpr quint32 requestVersion = 2;
constexpr quint32 recordsVersion = 2;
constexpr char recordsMagic[4] = {'T', 'C', 'R', 'S'};
// An event's identifier and stamp, as the reader reads them.
constexpr qsizetype maxUidLength = 1024;
constexpr qsizetype maxStampLength = 256;
// A time as QDataStream writes it: date, time, and its zone's name at most.
constexpr qsizetype maxTimeSize = 8 + 4 + 1 + 4 + 256;

QDataStream& operator<<(QDataStream& out, const EventVersion& version)
{
    return out << version.uid << version.stamp;
}

QDataStream& operator>>(QDataStream& in, EventVersion& version)
{
    return in >> version.uid >> version.stamp;
}

// One presence byte, then the value if there is one: an absent text stays distinct from an empty
// one.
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
    // Of the later ones only start and end are written, so a list mixing two events would come
    // back with the first one's texts throughout.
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

bool readOccurrences(QDataStream& in, QList<CalendarEvent>& occurrences, qsizetype maxOccurrences)
{
    quint32 count = 0;
    in >> count;
    if (count == 0) {
        return true;
    }
    if (qsizetype(count) > maxOccurrences) {
        return false;
    }
    CalendarEvent shared;
    quint8 participation = 0;
    in >> shared.eventID >> shared.calendarItemID;
    readOptional(in, shared.title);
    in >> shared.allDay >> shared.cancelled >> participation;
    // Checked before the cast: a participation added after Tentative is refused until this bound
    // moves.
    if (participation > quint8(CalendarEvent::Participation::Tentative)) {
        return false;
    }
    shared.participation = CalendarEvent::Participation(participation);
    readOptional(in, shared.url);
    readOptional(in, shared.location);
    readOptional(in, shared.notes);
    readOptional(in, shared.structuredLocationTitle);
    // Stops at the first failed read rather than filling the list up to the count; the status then
    // refuses the whole record.
    for (quint32 index = 0; index < count && in.status() == QDataStream::Ok; ++index) {
        CalendarEvent occurrence = shared;
        readOptional(in, occurrence.start);
        readOptional(in, occurrence.end);
        occurrences.append(std::move(occurrence));
    }
    return in.status() == QDataStream::Ok;
}

} // namespace

// Hashes identifier and stamp with a zero byte between them, so that "ab" and "c" differ from "a"
// and "bc". An event whose stamp changes gets another digest and no longer matches a skipped one.
// `size` may be at most the 32 bytes SHA-256 gives.
EventDigest EventDigest::of(const EventVersion& version)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(version.uid.toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(version.stamp.toUtf8());
    EventDigest digest;
    std::memcpy(digest.bytes.data(), hash.resultView().data(), size);
    return digest;
}

QByteArray CalendarReadRequest::encoded() const
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // The digests follow as raw bytes without lengths, so their count has to go before them.
    out << requestVersion << from << to << identityAddress << sourceUids << readSingles << qint32(skipped.size());
    for (const EventDigest& digest : skipped) {
        out.writeRawData(digest.bytes.data(), int(EventDigest::size));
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
    // Never more than the request holds.
    if (skippedCount < 0 || qint64(skippedCount) * EventDigest::size > data.size()) {
        return std::nullopt;
    }
    request.skipped.resize(skippedCount);
    for (EventDigest& digest : request.skipped) {
        in.readRawData(digest.bytes.data(), int(EventDigest::size));
    }
    in >> request.maxOccurrences >> request.maxOccurrencesPerEvent >> request.expansionSteps
        >> request.expansionStepsPerEvent;
    // QDataStream keeps its first error through later reads, so one test here covers the fields
    // above.
    if (in.status() != QDataStream::Ok) {
        return std::nullopt;
    }
    return request;
}

QByteArray CalendarReadRecord::framed() const
{
    // Room for the length, known only once the rest is written; Append puts the payload after it.
    QByteArray data(4, '\0');
    {
        QDataStream out(&data, QIODevice::Append);
        out << quint8(kind) << version;
        writeOccurrences(out, occurrences);
    }
    // The length leaves out its own four bytes: identifier "a", stamp "b" and no occurrences make
    // 1 + 6 + 6 + 4 = 17, in a frame of 21.
    qToBigEndian(quint32(data.size() - 4), data.data());
    return data;
}

std::optional<CalendarReadRecord> CalendarReadRecord::decoded(const QByteArray& payload, qsizetype maxOccurrences)
{
    if (payload.size() > maxSize(maxOccurrences)) {
        return std::nullopt;
    }
    QDataStream in(payload);
    quint8 kind = 0;
    CalendarReadRecord record;
    in >> kind >> record.version;
    if (kind < quint8(Kind::Occurrences) || kind > quint8(Kind::OverBudget)) {
        return std::nullopt;
    }
    record.kind = Kind(kind);
    if (in.status() != QDataStream::Ok || !readOccurrences(in, record.occurrences, maxOccurrences)) {
        return std::nullopt;
    }
    // Nothing may follow: a record that says less than it holds is not ours.
    if (!in.atEnd()) {
        return std::nullopt;
    }
    return record;
}

// The most a payload may take; the query also refuses a longer length by it before the bytes
// arrive. An occurrence adds two times of 1 + 273 bytes, 548 in all, to a fixed 920115: with 100
// occurrences, 974915.
qsizetype CalendarReadRecord::maxSize(qsizetype occurrences)
{
    // QDataStream writes a text as its length and two bytes a character.
    const auto text = [](qsizetype length) {
        return 4 + 2 * length;
    };
    const qsizetype version = text(maxUidLength) + text(maxStampLength);
    // Identifier, item identifier, title, link, location, notes, place; flags.
    const qsizetype shared = 7 * (1 + text(maxCalendarTextLength)) + 3;
    return 1 + version + 4 + shared + occurrences * 2 * (1 + maxTimeSize);
}

QByteArray CalendarReadRecord::streamHeader()
{
    QByteArray header(recordsMagic, sizeof recordsMagic);
    header.resize(streamHeaderSize);
    // Fills the bytes resize() added, which it leaves unset; `streamHeaderSize` must leave room
    // for these four after the magic.
    qToBigEndian(recordsVersion, header.data() + sizeof recordsMagic);
    return header;
}

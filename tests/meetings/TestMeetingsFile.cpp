/*
 * Checks that a file of meeting records is read whole or not at all. The rows build file contents
 * by hand around one encoded record, and a single stray or lost character must make the decoder
 * return nothing. The last test checks that the two ways of writing an array, as one block and in
 * parts, give the same bytes.
 */
#include "TestMain.h"
#include "meetings/MeetingsFile.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A record whose texts hold what a careless splitter would stumble over.
MeetingRecord trickyRecord()
{
    MeetingRecord record;
    record.id = QUuid::fromString(u"0f8fad5b-d9cb-469f-a165-70867728950e"_s);
    record.startedAt = QDateTime(QDate(2024, 3, 5), QTime(15, 7, 9), Qt::UTC);
    record.endedAt = record.startedAt.addSecs(60);
    record.title = u"a ] } [ { \" \\ , title"_s;
    record.source = u"manual"_s;
    record.transcript = u"Speaker 1: \"quoted\\\" } ]"_s;
    return record;
}

// One encoded object without array brackets or commas, so that each row can add its own, right or
// wrong.
QByteArray tricky()
{
    return MeetingsFile::encode(trickyRecord()).value();
}

} // namespace

class TestMeetingsFile : public QObject
{
    Q_OBJECT

private slots:
    void readsTheArrayWhole_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("expectedCount"); // -1: the file does not read

        QTest::newRow("empty array") << "[]"_ba << 0;
        QTest::newRow("white space around") << " \n[ \t]\r\n"_ba << 0;
        QTest::newRow("brackets and quotes inside texts") << '[' + tricky() + ']' << 1;
        // The same record twice, id included: both are kept.
        QTest::newRow("two records, spaced") << "[ " + tricky() + " ,\n" + tricky() + " ]" << 2;
        QTest::newRow("empty file") << ""_ba << -1;
        QTest::newRow("an object, not an array") << tricky() << -1;
        QTest::newRow("a number in the array") << "[1]"_ba << -1;
        QTest::newRow("a trailing comma") << '[' + tricky() + ",]" << -1;
        QTest::newRow("two commas") << '[' + tricky() + ",," + tricky() + ']' << -1;
        // This drops the object's own closing brace, while the next row keeps the object whole and
        // lacks just the array's bracket.
        QTest::newRow("cut short") << '[' + tricky().chopped(1) << -1;
        QTest::newRow("no closing bracket") << '[' + tricky() << -1;
        QTest::newRow("text after the array") << '[' + tricky() + "] x" << -1;
        QTest::newRow("a second array") << "[][]"_ba << -1;
        // The first ] stands where } is due. A reader that only counted depth would find this
        // balanced.
        QTest::newRow("a bracket closing an object") << "[{\"id\":1]]"_ba << -1;
    }
    void readsTheArrayWhole()
    {
        QFETCH(QByteArray, contents);
        QFETCH(int, expectedCount);
        const std::optional<QList<MeetingRecord>> records = MeetingsFile::decode(contents);
        // A failed read becomes -1, which keeps it apart from an empty array that was read and
        // gives 0.
        QCOMPARE(records ? int(records->size()) : -1, expectedCount);
        if (records) {
            for (const MeetingRecord& record : *records)
                QCOMPARE(record, trickyRecord());
        }
    }

    void joinedPartsReadBack()
    {
        // A QByteArrayView owns no bytes, so the list is a named variable that outlives the loop
        // over the parts.
        const QList<QByteArray> encoded {tricky(), tricky()};
        QByteArray fromParts;
        for (const QByteArrayView part : MeetingsFile::arrayParts(encoded))
            fromParts += part;
        QCOMPARE(fromParts, MeetingsFile::join(encoded));
        QCOMPARE(MeetingsFile::decode(fromParts)->size(), 2);
    }
};

TAMSO_TEST_GUILESS_MAIN(TestMeetingsFile)
#include "TestMeetingsFile.moc"

/*
 * Compares MeetingMerge::merge with a slow but simple model, placedOneByOne(), on lists made from
 * a seed. Each row builds this instance's list, then a file holding the same records with new ones
 * scattered among them. The merge gets the list, the file and the ids already known, and the
 * resulting order of ids must be the model's.
 */
#include "TestMain.h"
#include "meetings/MeetingMerge.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The id is derived from the number, so it is the same in every run and differs between numbers.
MeetingRecord started(int minute, int number)
{
    MeetingRecord record;
    record.id = QUuid::createUuidV5(QUuid(), QString::number(number));
    record.startedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC).addSecs(minute * 60);
    record.endedAt = record.startedAt.addSecs(60);
    record.title = u"Meeting %1"_s.arg(number);
    record.source = u"manual"_s;
    return record;
}

// New records placed one by one, each before the first record that started
// earlier than it: what the merge must still give.
QList<QUuid> placedOneByOne(QList<MeetingRecord> mine, const QList<MeetingRecord>& newer)
{
    for (const MeetingRecord& record : newer) {
        qsizetype place = 0;
        // Equal starts are stepped over, so a new record lands behind them. The search ends at the
        // first earlier start even if later ones follow: with 9:10, 9:05, 9:20, a record of 9:07
        // goes to index 1.
        while (place < mine.size() && mine.at(place).startedAt >= record.startedAt)
            ++place;
        mine.insert(place, record);
    }
    QList<QUuid> ids;
    for (const MeetingRecord& record : mine)
        ids.append(record.id);
    return ids;
}

} // namespace

// Another instance's new meetings join this one's list where one-by-one
// placing would put them, also when this list is not in order.
class TestMeetingMerge : public QObject
{
    Q_OBJECT

private slots:
    void newRecordsGoWhereOneByOnePlacingPutsThem_data();
    void newRecordsGoWhereOneByOnePlacingPutsThem();
};

void TestMeetingMerge::newRecordsGoWhereOneByOnePlacingPutsThem_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("mine");
    QTest::addColumn<int>("theirs");
    QTest::addColumn<int>("minutes");

    QTest::newRow("none new") << 1u << 10 << 0 << 30;
    QTest::newRow("into an empty list") << 2u << 0 << 12 << 30;
    // Forty records share three possible minutes, so ties decide most places.
    QTest::newRow("many equal starts") << 3u << 20 << 20 << 3;
    QTest::newRow("spread out") << 4u << 50 << 50 << 1000;
    QTest::newRow("a few into many") << 5u << 200 << 7 << 100;
}

void TestMeetingMerge::newRecordsGoWhereOneByOnePlacingPutsThem()
{
    QFETCH(quint32, seed);
    QFETCH(int, mine);
    QFETCH(int, theirs);
    QFETCH(int, minutes);

    QRandomGenerator random(seed);
    QList<MeetingRecord> ours;
    for (int i = 0; i < mine; ++i)
        ours.append(started(int(random.bounded(minutes)), i));
    // Not in order: a meeting added last goes first whatever its start.
    QList<MeetingRecord> newer;
    QList<MeetingRecord> file = ours;
    for (int i = 0; i < theirs; ++i) {
        // Numbers from 100000 keep the new ids apart from those of our own records.
        const MeetingRecord record = started(int(random.bounded(minutes)), 100000 + i);
        newer.append(record);
        // The bound is one past the size, so a record can also land at the very end.
        file.insert(int(random.bounded(file.size() + 1)), record);
    }
    // The new records in file order, not in the order they were made: of two with the same start,
    // the one nearer the top of the file must stay first.
    QList<MeetingRecord> expectedNewer;
    for (const MeetingRecord& record : file) {
        if (std::any_of(newer.cbegin(), newer.cend(), [&](const MeetingRecord& n) { return n.id == record.id; }))
            expectedNewer.append(record);
    }

    MeetingList list(ours);
    QSet<QUuid> known;
    for (const MeetingRecord& record : ours)
        known.insert(record.id);
    const bool changed = MeetingMerge::merge(list, file, known, {});
    QCOMPARE(changed, theirs > 0);
    QList<QUuid> ids;
    for (const MeetingRecord& record : list.records())
        ids.append(record.id);
    QCOMPARE(ids, placedOneByOne(ours, expectedNewer));
}

TAMSO_TEST_GUILESS_MAIN(TestMeetingMerge)
#include "TestMeetingMerge.moc"

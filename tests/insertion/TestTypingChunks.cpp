// Typing sends at most 20 UTF-16 units per key event and never splits a surrogate pair.
#include "TestMain.h"
#include "insertion/TypingChunks.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestTypingChunks : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data();
    void sizes();
};

void TestTypingChunks::sizes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qsizetype>>("sizes");

    const QString face = u"😀"_s; // two units
    // No text gives no chunk, not one empty chunk; sizes() relies on that when it calls back() and
    // front().
    QTest::newRow("empty") << QString() << QList<qsizetype> {};
    QTest::newRow("short") << u"hello"_s << QList<qsizetype> {5};
    QTest::newRow("exactly one chunk") << QString(20, u'a') << QList<qsizetype> {20};
    QTest::newRow("41 units") << QString(41, u'a') << QList<qsizetype> {20, 20, 1};
    // The pair takes units 20 and 21, so the first chunk stops at 19 and the second gets the pair
    // and "b", 3 units.
    QTest::newRow("high surrogate at unit 20") << QString(19, u'a') + face + u"b"_s << QList<qsizetype> {19, 3};
    QTest::newRow("pair ends at unit 20") << QString(18, u'a') + face + u"b"_s << QList<qsizetype> {20, 1};
    // Eleven pairs are 22 units: ten fill the first chunk to exactly 20.
    QTest::newRow("pairs only") << face.repeated(11) << QList<qsizetype> {20, 2};
    QTest::newRow("pair at the very end") << QString(19, u'a') + face << QList<qsizetype> {19, 2};
}

void TestTypingChunks::sizes()
{
    QFETCH(QString, text);
    QFETCH(QList<qsizetype>, sizes);

    // The chunks are views and own no characters, so the text must outlive them.
    const QList<QStringView> chunks = typingChunks(text);
    QList<qsizetype> actual;
    QString joined;
    for (QStringView chunk : chunks) {
        actual.append(chunk.size());
        joined += chunk;
        QVERIFY(!chunk.back().isHighSurrogate());
        QVERIFY(!chunk.front().isLowSurrogate());
    }
    QCOMPARE(actual, sizes);
    // Sizes alone would not show units that were lost, repeated or out of order.
    QCOMPARE(joined, text);
}

TAMSO_TEST_GUILESS_MAIN(TestTypingChunks)
#include "TestTypingChunks.moc"

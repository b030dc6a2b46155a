#include "core/OverlayAnchor.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestOverlayAnchor : public QObject
{
    Q_OBJECT

private slots:
    void rawValues_data();
    void rawValues();
    void unknownNamesGiveNoAnchor_data();
    void unknownNamesGiveNoAnchor();
};

void TestOverlayAnchor::rawValues_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("rawValue");

    // The order of allCases decides ties when the panel settles, so it is part of the contract.
    const QStringList names {u"topLeft"_s,    u"topCenter"_s,    u"topRight"_s,
                             u"bottomLeft"_s, u"bottomCenter"_s, u"bottomRight"_s};
    for (int i = 0; i < names.size(); ++i) {
        QTest::newRow(qPrintable(names[i])) << i << names[i];
    }
}

void TestOverlayAnchor::rawValues()
{
    QFETCH(int, index);
    QFETCH(QString, rawValue);

    const OverlayAnchor anchor = OverlayAnchor::allCases().at(index);
    QCOMPARE(anchor.rawValue(), rawValue);
    QCOMPARE(anchor.id(), rawValue);
    QCOMPARE(OverlayAnchor::fromRawValue(rawValue), anchor);
}

void TestOverlayAnchor::unknownNamesGiveNoAnchor_data()
{
    QTest::addColumn<QString>("rawValue");
    QTest::newRow("empty") << QString();
    QTest::newRow("other case") << u"TopCenter"_s;
    QTest::newRow("spaced") << u" topCenter"_s;
    QTest::newRow("other word") << u"center"_s;
}

void TestOverlayAnchor::unknownNamesGiveNoAnchor()
{
    QFETCH(QString, rawValue);
    QVERIFY(!OverlayAnchor::fromRawValue(rawValue));
}

QTEST_GUILESS_MAIN(TestOverlayAnchor)
#include "TestOverlayAnchor.moc"

// The recording panel's model: what it shows before any dictation, and that every
// assignment is announced, also of the value it already holds.
#include "TestMain.h"
#include "overlay/OverlayModel.h"
#include "platform/fake/VirtualClock.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestOverlayModel : public QObject
{
    Q_OBJECT

private slots:
    void initialValues();
    void everyAssignmentNotifies_data();
    void everyAssignmentNotifies();
};

void TestOverlayModel::initialValues()
{
    VirtualClock clock;
    // The clock is not advanced in this test, so the model's reveal start can be compared with
    // clock.now() exactly.
    const OverlayModel model(clock);
    QCOMPARE(model.status(), DictationStatus(DictationStatus::Idle));
    QCOMPARE(model.finalText(), QString());
    QCOMPARE(model.partialText(), QString());
    QCOMPARE(model.audioLevel(), 0.0);
    QCOMPARE(model.modeTitle(), u"Clean"_s);
    QVERIFY(!model.showSwitchMic());
    QVERIFY(!model.isShowing());
    QCOMPARE(model.revealStart(), clock.now());
}

void TestOverlayModel::everyAssignmentNotifies_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");

    VirtualClock clock;
    const OverlayModel model(clock);
    // The value column of each row is read from a fresh model, so everyAssignmentNotifies() writes
    // back what its own fresh model already holds. A property added to the model needs a row here
    // to be covered.
    QTest::newRow("status") << "status"_ba << QVariant::fromValue(model.status());
    QTest::newRow("finalText") << "finalText"_ba << QVariant(model.finalText());
    QTest::newRow("partialText") << "partialText"_ba << QVariant(model.partialText());
    QTest::newRow("audioLevel") << "audioLevel"_ba << QVariant(model.audioLevel());
    QTest::newRow("modeTitle") << "modeTitle"_ba << QVariant(model.modeTitle());
    QTest::newRow("showSwitchMic") << "showSwitchMic"_ba << QVariant(model.showSwitchMic());
    QTest::newRow("isShowing") << "isShowing"_ba << QVariant(model.isShowing());
    QTest::newRow("revealStart") << "revealStart"_ba << QVariant(model.revealStart());
}

void TestOverlayModel::everyAssignmentNotifies()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    VirtualClock clock;
    OverlayModel model(clock);
    // A name the model lacks gives index -1 and an invalid QMetaProperty, whose write() returns
    // false, so a misspelt or renamed property fails the test instead of passing unnoticed.
    const QMetaProperty meta = model.metaObject()->property(model.metaObject()->indexOfProperty(property));
    QSignalSpy changed(&model, meta.notifySignal());

    // Both writes store the value already held. A setter that returned early on an equal value
    // would leave the count at 0, and one that announced only its first call would leave it at 1.
    QVERIFY(meta.write(&model, value));
    QVERIFY(meta.write(&model, value));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(meta.read(&model), value);
}

TAMSO_TEST_GUILESS_MAIN(TestOverlayModel)
#include "TestOverlayModel.moc"

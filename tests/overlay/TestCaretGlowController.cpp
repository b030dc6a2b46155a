// The caret glow follows only while both its setting and automatic insertion are
// on, and every start begins with nothing spoken.
#include "core/KeychainStore.h"
#include "core/SettingsStore.h"
#include "overlay/CaretGlowController.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/InMemoryUserDefaults.h"

#include <QTest>

class TestCaretGlowController : public QObject
{
    Q_OBJECT

private slots:
    void startFollowsTheSettings_data();
    void startFollowsTheSettings();
};

void TestCaretGlowController::startFollowsTheSettings_data()
{
    QTest::addColumn<bool>("caretGlow");
    QTest::addColumn<bool>("autoInsert");
    QTest::addColumn<bool>("runs");

    QTest::newRow("both on") << true << true << true;
    QTest::newRow("glow off") << false << true << false;
    QTest::newRow("automatic insertion off") << true << false << false;
}

void TestCaretGlowController::startFollowsTheSettings()
{
    QFETCH(bool, caretGlow);
    QFETCH(bool, autoInsert);
    QFETCH(bool, runs);
    InMemoryUserDefaults defaults;
    FakeSecretStore secrets;
    KeychainStore keychain(secrets);
    FakeLoginItems loginItems;
    SettingsStore settings(defaults, keychain, loginItems, QString(), {});
    settings.setCaretGlow(caretGlow);
    settings.setAutoInsert(autoInsert);
    CaretGlowController glow(settings);
    const QDateTime spoke(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    glow.setLastSpoke(spoke);
    glow.setHasSpoken(true);

    glow.start();

    QCOMPARE(glow.isRunning(), runs);
    QCOMPARE(glow.hasSpoken(), !runs);
    QCOMPARE(glow.lastSpoke(), runs ? CaretGlowController::distantPast() : spoke);
    glow.stop();
    QVERIFY(!glow.isRunning());
}

QTEST_GUILESS_MAIN(TestCaretGlowController)
#include "TestCaretGlowController.moc"

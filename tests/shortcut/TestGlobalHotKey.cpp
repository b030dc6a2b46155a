// How the listener turns the desktop's answers into its two failures, and when it runs
// its action; the X11 behaviour itself is tested against a real server.
#include "TestMain.h"
#include "platform/fake/FakeHotKeyGrabber.h"
#include "shortcut/GlobalHotKey.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Refusal = HotKeyGrabber::Refusal;
using Kind = GlobalHotKeyError::Kind;

// Lets the two optionals serve as column types in the data table, where QFETCH reads them back by
// exact type.
Q_DECLARE_METATYPE(std::optional<Refusal>)
Q_DECLARE_METATYPE(std::optional<Kind>)

class TestGlobalHotKey : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with registration() by the _data suffix: it fills the table first, then
    // registration() runs once per row.
    void registration_data();
    void registration();
    void texts();
    void actionRunsLaterFromTheEventLoop();
};

void TestGlobalHotKey::registration_data()
{
    QTest::addColumn<ShortcutConfiguration>("shortcut");
    QTest::addColumn<bool>("trusted");
    // What the fake grabber answers; empty means it grants the grab.
    QTest::addColumn<std::optional<Refusal>>("refusal");
    QTest::addColumn<QStringList>("requests");
    // The failure the constructor must throw; empty means it must succeed.
    QTest::addColumn<std::optional<Kind>>("error");

    // The fake logs the modifier mask in decimal, so 0x800 here appears as 2048 in the expected
    // request.
    const ShortcutConfiguration combo {ShortcutTrigger::keyCombo(49, 0x800)};
    const ShortcutConfiguration modifier {ShortcutTrigger::modifierKey(54)};
    const ShortcutConfiguration mouse {ShortcutTrigger::mouseButton(3)};
    const std::optional<Refusal> granted;
    const std::optional<Kind> none;

    QTest::newRow("key combination") << combo << true << granted << QStringList {u"keyCombo 49 2048"_s} << none;
    QTest::newRow("key combination needs no trust")
        << combo << false << granted << QStringList {u"keyCombo 49 2048"_s} << none;
    QTest::newRow("key combination taken") << combo << true << std::optional(Refusal::Unavailable)
                                           << QStringList {u"keyCombo 49 2048"_s} << std::optional(Kind::Unavailable);
    QTest::newRow("lone modifier") << modifier << true << granted << QStringList {u"modifierKey 54"_s} << none;
    // The grabber would grant this one, so the error can only come from the trust check, and the
    // empty request list shows that the check comes before any grab.
    QTest::newRow("lone modifier without trust asks for nothing")
        << modifier << false << granted << QStringList() << std::optional(Kind::NeedsAccessibility);
    // Same error by the other route: trust is reported, the grabber is asked once, and its
    // NoInputAccess is turned into NeedsAccessibility.
    QTest::newRow("lone modifier without input access")
        << modifier << true << std::optional(Refusal::NoInputAccess) << QStringList {u"modifierKey 54"_s}
        << std::optional(Kind::NeedsAccessibility);
    QTest::newRow("lone modifier without such a key")
        << modifier << true << std::optional(Refusal::Unavailable) << QStringList {u"modifierKey 54"_s}
        << std::optional(Kind::Unavailable);
    QTest::newRow("mouse button") << mouse << true << granted << QStringList {u"mouseButton 3"_s} << none;
    QTest::newRow("mouse button without trust asks for nothing")
        << mouse << false << granted << QStringList() << std::optional(Kind::NeedsAccessibility);
    QTest::newRow("mouse button taken") << mouse << true << std::optional(Refusal::Unavailable)
                                        << QStringList {u"mouseButton 3"_s} << std::optional(Kind::Unavailable);
}

void TestGlobalHotKey::registration()
{
    QFETCH(ShortcutConfiguration, shortcut);
    QFETCH(bool, trusted);
    QFETCH(std::optional<Refusal>, refusal);
    QFETCH(QStringList, requests);
    QFETCH(std::optional<Kind>, error);

    FakeHotKeyGrabber grabber;
    // Must be set before the listener exists, because the constructor itself makes the request.
    grabber.refuse(refusal);
    try {
        // Scoped to the try block, so the listener is destroyed before the final count of live
        // grabs.
        GlobalHotKey hotKey(
            grabber, [&] { return trusted; }, shortcut, [] {});
        // Reached only when nothing was thrown, so a row that expects an error fails here.
        QVERIFY(!error);
        QCOMPARE(hotKey.configuration(), shortcut);
        QCOMPARE(grabber.liveGrabs(), 1);
    } catch (const GlobalHotKeyError& thrown) {
        // An empty expectation equals no kind, so an unexpected throw fails here too.
        QCOMPARE(thrown.kind(), error);
    }
    // Checked after both outcomes: a refused grab must still have been requested exactly once, and
    // an untrusted one not at all.
    QCOMPARE(grabber.requests(), requests);
    // Given back when the listener goes, or never taken.
    QCOMPARE(grabber.liveGrabs(), 0);
}

void TestGlobalHotKey::texts()
{
    QCOMPARE(GlobalHotKeyError::unavailable().description(),
             u"This shortcut is already used by the desktop or another app. Choose another one."_s);
    QCOMPARE(
        GlobalHotKeyError::needsAccessibility().description(),
        u"A single key or a mouse button as the shortcut needs Accessibility access. Allow it, then set the shortcut again."_s);
    // Equality follows the kind, whichever way the error was built.
    QVERIFY(GlobalHotKeyError::unavailable() == GlobalHotKeyError(Kind::Unavailable));
    QVERIFY(!(GlobalHotKeyError::unavailable() == GlobalHotKeyError::needsAccessibility()));
}

void TestGlobalHotKey::actionRunsLaterFromTheEventLoop()
{
    FakeHotKeyGrabber grabber;
    int actions = 0;
    GlobalHotKey hotKey(
        grabber, [] { return true; }, ShortcutConfiguration(), [&] { ++actions; });

    // Two firings before the event loop runs: the count must still be 0 afterwards, then reach 2,
    // so calls are deferred but not merged into one.
    grabber.fire();
    grabber.fire();
    QCOMPARE(actions, 0);
    QCoreApplication::processEvents();
    QCOMPARE(actions, 2);
}

// The moc include has to follow, since the Q_OBJECT class is defined in this source file and not
// in a header.
TAMSO_TEST_GUILESS_MAIN(TestGlobalHotKey)
#include "TestGlobalHotKey.moc"

// The target is the last application other than this one that was seen in front.
#include "TestMain.h"
#include "insertion/TargetApplicationTracker.h"
#include "platform/fake/FakeWindowSystem.h"
#include "platform/fake/VirtualClock.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Replays short scripts of window switches on a fake window system and checks which process the
// tracker names at the end. Each row gets a fresh window system with three applications, where
// process 1 is this app itself. The first front window is set before the tracker is created, the
// steps follow, and the target is read once after the last step.
class TestTargetApplicationTracker : public QObject
{
    Q_OBJECT

private slots:
    void followsOtherApplications_data();
    void followsOtherApplications();
};

void TestTargetApplicationTracker::followsOtherApplications_data()
{
    // Each step: "front:<pid>" (the user switches, with a notice), "quiet:<pid>" (no
    // notice; seen when the target is read), "none" (nothing in front), "end:<pid>".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<std::optional<qint32>>("target");

    using T = std::optional<qint32>;
    // "none" acts twice here: it keeps the front empty when the tracker is created, and then runs
    // as a step.
    QTest::newRow("nothing seen yet") << QStringList {u"none"_s} << T();
    // With no steps, value(0) is an empty string and not "none", so process 100 is in front at
    // creation.
    QTest::newRow("front at creation") << QStringList {} << T(100);
    QTest::newRow("switch with a notice") << QStringList {u"front:200"_s} << T(200);
    QTest::newRow("switch without a notice") << QStringList {u"quiet:200"_s} << T(200);
    QTest::newRow("our own window keeps the target") << QStringList {u"front:200"_s, u"front:1"_s} << T(200);
    QTest::newRow("no window in front keeps the target") << QStringList {u"front:200"_s, u"none"_s} << T(200);
    // Process 200 ends first, so neither the notice nor the quiet look may replace 100, which was
    // seen at creation.
    QTest::newRow("an ended application is not taken")
        << QStringList {u"end:200"_s, u"front:200"_s, u"quiet:200"_s} << T(100);
}

void TestTargetApplicationTracker::followsOtherApplications()
{
    QFETCH(QStringList, steps);
    QFETCH(std::optional<qint32>, target);

    VirtualClock clock;
    FakeWindowSystem windows(clock, 1);
    windows.addApplication({1, 1, u"Tamso Rorev"_s});
    windows.addApplication({100, 0x100, u"Editor"_s});
    windows.addApplication({200, 0x200, u"Browser"_s});
    // Must come before the tracker is created, so that the tracker finds this window by looking
    // and not through a notice.
    windows.bringToFront(steps.value(0) == u"none"_s ? std::nullopt : std::optional<qint32>(100), false);
    TargetApplicationTracker tracker(windows);

    for (const QString& step : steps) {
        const QString what = step.section(u':', 0, 0);
        // "none" has no second section; it becomes 0 and is not used.
        const qint32 process = step.section(u':', 1).toInt();
        if (what == u"front"_s) {
            windows.bringToFront(process);
            // Notices are handled from the event loop.
            QCoreApplication::processEvents();
            // Clears the front without a notice, so the final read cannot find the process there.
            // A "front:200" row passes because the notice was heard.
            windows.bringToFront(std::nullopt, false);
        } else if (what == u"quiet"_s) {
            // Left in front on purpose: without a notice, the read at the end has to discover it.
            windows.bringToFront(process, false);
        } else if (what == u"end"_s) {
            windows.terminate(process);
        } else {
            windows.bringToFront(std::nullopt, false);
        }
    }
    QCOMPARE(tracker.currentTargetProcessID(), target);
}

TAMSO_TEST_GUILESS_MAIN(TestTargetApplicationTracker)
#include "TestTargetApplicationTracker.moc"

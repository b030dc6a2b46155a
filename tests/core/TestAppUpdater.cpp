/*
 * Drives the updater's state through a fake software updater: the tests ask for checks, emit the
 * fake's signals as its reports, and compare the resulting state, the remembered version and the
 * number of checks that reached the fake. The updater owns the fake, so the tests keep a plain
 * pointer taken before handing it over. Reports emitted on the test's own thread must take effect
 * at once, while those from another thread wait for the event loop. Separate tests cover the
 * wording of the states, the notifications and the handover of the updater itself.
 */
#include "TestMain.h"
#include "core/AppUpdater.h"
#include "core/UpdateCheck.h"
#include "platform/fake/FakeSoftwareUpdater.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

// Needed for the type to serve as a column of test data, which is stored and fetched as a variant.
Q_DECLARE_METATYPE(UpdateCheck)

namespace QTest {
// Makes a failed comparison print the settings line instead of nothing useful. It affects the
// message only, as the comparison itself uses the type's own operator. The returned string is
// allocated, and the test library frees it.
template<>
char* toString(const UpdateCheck& check)
{
    return QTest::toString(check.settingsLine());
}
} // namespace QTest

class TestAppUpdater : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus "_data" and runs it once per row, so
    // both names must change together.
    void settingsLines_data();
    void settingsLines();
    void equality();
    void transitions_data();
    void transitions();
    void everyAssignmentNotifies();
    void withoutUpdaterChecksDoNothing();
    void firstUpdaterStays();
    void interactiveCheckLeavesTheState();
    void reportsFromAnotherThread();
};

void TestAppUpdater::settingsLines_data()
{
    QTest::addColumn<UpdateCheck>("check");
    QTest::addColumn<QString>("line");

    QTest::newRow("newer than published")
        << UpdateCheck::newerThanPublished(u"2.3"_s) << u"Ahead of the published 2.3 - nothing to install."_s;
    QTest::newRow("available") << UpdateCheck::available(u"2.4"_s) << u"Update 2.4 is ready to install."_s;
    QTest::newRow("idle") << UpdateCheck(UpdateCheck::Idle) << u"Updates install from here and from the tray menu."_s;
    QTest::newRow("checking") << UpdateCheck(UpdateCheck::Checking) << u"Looking for a newer version\u2026"_s;
    QTest::newRow("up to date") << UpdateCheck(UpdateCheck::UpToDate) << u"You are on the latest version."_s;
    QTest::newRow("failed") << UpdateCheck(UpdateCheck::Failed)
                            << u"The update server did not answer. Try again in a moment."_s;
    // The version is put in as it is, never read as a placeholder.
    QTest::newRow("version with a percent sign")
        << UpdateCheck::available(u"%2"_s) << u"Update %2 is ready to install."_s;
}

void TestAppUpdater::settingsLines()
{
    QFETCH(UpdateCheck, check);
    QFETCH(QString, line);
    QCOMPARE(check.settingsLine(), line);
}

void TestAppUpdater::equality()
{
    QCOMPARE(UpdateCheck(), UpdateCheck(UpdateCheck::Idle));
    QCOMPARE(UpdateCheck::available(u"2.4"_s), UpdateCheck::available(u"2.4"_s));
    QVERIFY(UpdateCheck::available(u"2.4"_s) != UpdateCheck::available(u"2.5"_s));
    QVERIFY(UpdateCheck::available(u"2.4"_s) != UpdateCheck::newerThanPublished(u"2.4"_s));
    QVERIFY(UpdateCheck(UpdateCheck::UpToDate) != UpdateCheck(UpdateCheck::Failed));
}

void TestAppUpdater::transitions_data()
{
    // Steps: "check" starts a background check; "cannot" makes the updater
    // unable to check; "found <version>", "latest", "newer <version>" and
    // "abort <code>" are the updater's reports.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<UpdateCheck>("expected");
    QTest::addColumn<QString>("availableVersion"); // empty for none
    // Counts background checks that reached the fake, not "check" steps: a step refused because
    // the updater cannot check adds nothing.
    QTest::addColumn<int>("checksAsked");

    const UpdateCheck idle(UpdateCheck::Idle);
    const UpdateCheck checking(UpdateCheck::Checking);
    const UpdateCheck upToDate(UpdateCheck::UpToDate);
    const UpdateCheck failed(UpdateCheck::Failed);

    QTest::newRow("launch") << QStringList() << idle << QString() << 0;
    QTest::newRow("check started") << QStringList {u"check"_s} << checking << QString() << 1;
    QTest::newRow("updater cannot check: idle stays")
        << QStringList {u"cannot"_s, u"check"_s} << idle << QString() << 0;
    // The first check is asked and ends up to date. The second is refused, so the count stays at 1
    // and the state must not move to Checking, where no report would ever end it.
    QTest::newRow("updater cannot check: previous state stays")
        << QStringList {u"check"_s, u"latest"_s, u"cannot"_s, u"check"_s} << upToDate << QString() << 1;
    QTest::newRow("finds 2.4") << QStringList {u"check"_s, u"found 2.4"_s} << UpdateCheck::available(u"2.4"_s)
                               << u"2.4"_s << 1;
    QTest::newRow("on the latest version") << QStringList {u"check"_s, u"latest"_s} << upToDate << QString() << 1;
    QTest::newRow("newer than the published 2.3")
        << QStringList {u"check"_s, u"newer 2.3"_s} << UpdateCheck::newerThanPublished(u"2.3"_s) << QString() << 1;
    // Code 1001 is the exception among the aborts: it leaves the check running, and the no-update
    // report that follows settles the state. Code 1002 in the same position gives Failed.
    QTest::newRow("abort 1001 while checking waits for the no-update report")
        << QStringList {u"check"_s, u"abort 1001"_s} << checking << QString() << 1;
    QTest::newRow("abort 1001, then no update")
        << QStringList {u"check"_s, u"abort 1001"_s, u"latest"_s} << upToDate << QString() << 1;
    // An abort counts only while a check is running. Here none was started, so Idle stays.
    QTest::newRow("abort while idle") << QStringList {u"abort 1002"_s} << idle << QString() << 0;
    QTest::newRow("abort while checking") << QStringList {u"check"_s, u"abort 1002"_s} << failed << QString() << 1;
    QTest::newRow("abort after the check ended")
        << QStringList {u"check"_s, u"latest"_s, u"abort 1003"_s} << upToDate << QString() << 1;
    // Reports are accepted without a preceding "check" step, so the state changes although the
    // count is 0.
    QTest::newRow("scheduled check finds an update")
        << QStringList {u"found 3.0"_s} << UpdateCheck::available(u"3.0"_s) << u"3.0"_s << 0;
    QTest::newRow("scheduled check finds nothing")
        << QStringList {u"newer 2.3"_s} << UpdateCheck::newerThanPublished(u"2.3"_s) << QString() << 0;
    // The state and the remembered version part ways here: the second check ends up to date, yet
    // 2.4 stays available because a no-update report does not clear it.
    QTest::newRow("found version is kept through later checks")
        << QStringList {u"check"_s, u"found 2.4"_s, u"check"_s, u"latest"_s} << upToDate << u"2.4"_s << 2;
    QTest::newRow("failed, then checked again")
        << QStringList {u"check"_s, u"abort 1002"_s, u"check"_s} << checking << QString() << 2;
}

void TestAppUpdater::transitions()
{
    QFETCH(QStringList, steps);
    QFETCH(UpdateCheck, expected);
    QFETCH(QString, availableVersion);
    QFETCH(int, checksAsked);

    AppUpdater updater;
    auto owned = std::make_unique<FakeSoftwareUpdater>();
    // Taken before the move, which empties the unique pointer. It stays usable as long as the
    // updater lives and keeps this fake.
    FakeSoftwareUpdater* fake = owned.get();
    updater.setController(std::move(owned));
    QCOMPARE(updater.controller(), fake);

    for (const QString& step : std::as_const(steps)) {
        // Everything after the first space: "found 2.4" gives "2.4", and a step without a space,
        // such as "check", gives an empty string.
        const QString argument = step.section(u' ', 1);
        if (step == "check"_L1)
            updater.checkInBackground();
        else if (step == "cannot"_L1)
            fake->canCheck = false;
        else if (step.startsWith("found "_L1))
            emit fake->didFindValidUpdate(argument);
        else if (step == "latest"_L1)
            emit fake->didNotFindUpdate({UpdateNotFound::OnLatestVersion, u"2.4"_s});
        else if (step.startsWith("newer "_L1))
            emit fake->didNotFindUpdate({UpdateNotFound::OnNewerThanLatestVersion, argument});
        else if (step.startsWith("abort "_L1))
            emit fake->didAbortWithError(argument.toInt());
        else
            QFAIL(qPrintable(step));
    }

    QCOMPARE(updater.check(), expected);
    // The table uses an empty string for no version, while the updater returns an empty optional,
    // so one is turned into the other.
    QCOMPARE(updater.availableVersion(),
             availableVersion.isEmpty() ? std::nullopt : std::optional<QString>(availableVersion));
    QCOMPARE(fake->backgroundChecks, checksAsked);
    // A background check must not be passed on as an interactive one.
    QCOMPARE(fake->interactiveChecks, 0);
}

void TestAppUpdater::everyAssignmentNotifies()
{
    AppUpdater updater;
    auto owned = std::make_unique<FakeSoftwareUpdater>();
    FakeSoftwareUpdater* fake = owned.get();
    updater.setController(std::move(owned));
    // The spies start after the updater is set, so they count only what the reports cause.
    QSignalSpy checkChanges(&updater, &AppUpdater::checkChanged);
    QSignalSpy versionChanges(&updater, &AppUpdater::availableVersionChanged);

    // The same update found twice: two changes of each, the version first.
    QStringList order;
    // The spies count each signal separately. Appending to one shared list is what shows the order
    // between the two.
    connect(&updater, &AppUpdater::availableVersionChanged, this, [&] { order.append(u"version"_s); });
    connect(&updater, &AppUpdater::checkChanged, this, [&] { order.append(u"check"_s); });
    emit fake->didFindValidUpdate(u"2.4"_s);
    emit fake->didFindValidUpdate(u"2.4"_s);
    QCOMPARE(versionChanges.size(), 2);
    QCOMPARE(checkChanges.size(), 2);
    QCOMPARE(order, (QStringList {u"version"_s, u"check"_s, u"version"_s, u"check"_s}));

    emit fake->didNotFindUpdate({UpdateNotFound::OnLatestVersion, u"2.4"_s});
    emit fake->didNotFindUpdate({UpdateNotFound::OnLatestVersion, u"2.4"_s});
    // Two more notifications on top of the earlier two, although the second report repeats the
    // first. The version signal stays at 2, since these reports leave the version alone.
    QCOMPARE(checkChanges.size(), 4);
    QCOMPARE(versionChanges.size(), 2);
}

void TestAppUpdater::withoutUpdaterChecksDoNothing()
{
    AppUpdater updater;
    QSignalSpy checkChanges(&updater, &AppUpdater::checkChanged);
    QCOMPARE(updater.controller(), nullptr);
    updater.checkInBackground();
    updater.checkInteractively();
    // Passing null must be accepted and leave the updater as it was, so the next check still does
    // nothing.
    updater.setController(nullptr);
    updater.checkInBackground();
    // The state must not become Checking when there is nobody to report an end to the check.
    QCOMPARE(updater.check(), UpdateCheck(UpdateCheck::Idle));
    QCOMPARE(checkChanges.size(), 0);
}

void TestAppUpdater::firstUpdaterStays()
{
    AppUpdater updater;
    auto first = std::make_unique<FakeSoftwareUpdater>();
    FakeSoftwareUpdater* kept = first.get();
    updater.setController(std::move(first));

    auto second = std::make_unique<FakeSoftwareUpdater>();
    // A guarded pointer becomes null when its object is deleted, which shows below that the
    // refused second updater was destroyed during the call and not kept aside.
    QPointer<FakeSoftwareUpdater> dropped = second.get();
    updater.setController(std::move(second));
    QCOMPARE(updater.controller(), kept);
    QVERIFY(!dropped);

    updater.checkInBackground();
    // The first updater must still receive checks after the second was turned away.
    QCOMPARE(kept->backgroundChecks, 1);
}

void TestAppUpdater::interactiveCheckLeavesTheState()
{
    AppUpdater updater;
    auto owned = std::make_unique<FakeSoftwareUpdater>();
    FakeSoftwareUpdater* fake = owned.get();
    updater.setController(std::move(owned));
    QSignalSpy checkChanges(&updater, &AppUpdater::checkChanged);

    updater.checkInteractively();
    QCOMPARE(fake->interactiveChecks, 1);
    QCOMPARE(fake->backgroundChecks, 0);
    QCOMPARE(checkChanges.size(), 0);
    // Its errors show only while a background check is marked as running.
    emit fake->didAbortWithError(1002);
    QCOMPARE(updater.check(), UpdateCheck(UpdateCheck::Idle));
}

void TestAppUpdater::reportsFromAnotherThread()
{
    AppUpdater updater;
    auto owned = std::make_unique<FakeSoftwareUpdater>();
    FakeSoftwareUpdater* fake = owned.get();
    updater.setController(std::move(owned));
    // Puts the state at Checking, so that a report applied too early can be told from one still
    // waiting.
    updater.checkInBackground();

    QThread* reporter = nullptr;
    // Joining at once means the signal has been emitted before the state is compared, and makes it
    // safe to read the variable written by the other thread.
    std::thread([&] {
        reporter = QThread::currentThread();
        emit fake->didNotFindUpdate({UpdateNotFound::OnNewerThanLatestVersion, u"2.3"_s});
    }).join();
    // Only the address is compared, because the thread object may not outlive the thread it stands
    // for. This confirms that the report really came from elsewhere.
    QVERIFY(reporter != thread());

    // Handed to the main thread: nothing changed before its event loop ran.
    QCOMPARE(updater.check(), UpdateCheck(UpdateCheck::Checking));
    QTRY_COMPARE(updater.check(), UpdateCheck::newerThanPublished(u"2.3"_s));
}

TAMSO_TEST_GUILESS_MAIN(TestAppUpdater)
#include "TestAppUpdater.moc"

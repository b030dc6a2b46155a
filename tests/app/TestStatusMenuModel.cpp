/*
 * Drives the tray menu's model with a fake recorder and callbacks that only log their names, then
 * checks what the menu shows and what choosing an entry does. Dictation status and recorder phase
 * go in, and the model turns them into a list of items and a change signal. A presenter built on
 * the model carries that list into a real QMenu and tray icon. Chosen actions run later from the
 * event loop, so the tests trigger first and then wait for the log to fill.
 */
#include "FakeMeetingRecorder.h"
#include "TestMain.h"
#include "app/StatusMenuModel.h"
#include "app/TrayMenuPresenter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using Action = StatusMenuModel::Action;
using Phase = MeetingRecorder::Phase;

// Makes the type known to Qt's metatype system, through which the data tables store a status and
// QFETCH reads it back.
Q_DECLARE_METATYPE(DictationStatus)

namespace {

// One model with everything it depends on. The model is declared last because it takes a reference
// to the recorder and its callbacks use the other members: they are built before it and destroyed
// after it. The callbacks capture this, so a Menu must stay where it was created. There is no
// callback for recording a meeting, as that action goes to the recorder.
struct Menu
{
    FakeMeetingRecorder recorder;
    QStringList calls;
    // Read through canCheckForUpdates whenever the model asks. Changing it sends no signal, so a
    // presenter that already exists learns of it only with the model's next change.
    bool hasFeed = true;
    StatusMenuModel model {recorder,
                           {
                               .toggleDictation = [this] { calls << u"toggle"_s; },
                               .cancelDictation = [this] { calls << u"cancel"_s; },
                               .showMeetings = [this] { calls << u"meetings"_s; },
                               .showHistory = [this] { calls << u"history"_s; },
                               .showSettings = [this] { calls << u"settings"_s; },
                               .showSetupGuide = [this] { calls << u"setup guide"_s; },
                               .checkForUpdates = [this] { calls << u"updates"_s; },
                               .quit = [this] { calls << u"quit"_s; },
                               .canCheckForUpdates = [this] { return hasFeed; },
                           }};
};

// "title" for a shown button, "(title)" for a hidden one, "-" for a separator.
QStringList outline(const QList<StatusMenuModel::Item>& items)
{
    QStringList lines;
    for (const StatusMenuModel::Item& item : items) {
        if (item.kind == StatusMenuModel::Item::Separator)
            lines << u"-"_s;
        else
            lines << (item.visible ? item.title : u"("_s + item.title + u")"_s);
    }
    return lines;
}

} // namespace

class TestStatusMenuModel : public QObject
{
    Q_OBJECT

private slots:
    void items_data();
    void items();
    void iconsAndSymbols();
    void followsChanges();
    void actions_data();
    void actions();
    void recordDecidesWhenItRuns_data();
    void recordDecidesWhenItRuns();
    void presenterMirrorsTheModel();
    void checkForUpdatesNeedsAFeed();
    void menuIconsUnderAThemeWithoutIcons();
};

void TestStatusMenuModel::items_data()
{
    QTest::addColumn<DictationStatus>("status");
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<QString>("first");
    QTest::addColumn<bool>("cancelShown");
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("active");

    const QString start = u"Start Rorev"_s;
    const QString stop = u"Stop Rorev"_s;
    const QString recordMeeting = u"Record meeting"_s;
    const QString stopMeeting = u"Stop meeting and review"_s;
    const QList<std::pair<const char*, DictationStatus>> statuses {
        {"idle", DictationStatus::Idle},
        {"preparing", DictationStatus::Preparing},
        {"listening", DictationStatus::Listening},
        {"finishing", DictationStatus::Finishing},
        {"failed", DictationStatus::failed(u"No audio"_s)},
    };
    const QList<std::pair<const char*, Phase>> phases {
        {"idle", Phase::Idle},
        {"starting", Phase::Starting},
        {"recording", Phase::Recording},
        {"stopping", Phase::Stopping},
        {"failed", Phase::failed(u"No microphone"_s)},
    };
    for (const auto& [statusName, status] : statuses) {
        for (const auto& [phaseName, phase] : phases) {
            const bool dictating = status.isActive();
            // The expectations come from isActive() and isBusy() themselves: the table checks that
            // the menu agrees with them, not which states they cover. For "dictation listening,
            // recorder recording" the row expects "Stop Rorev", a visible Cancel, "Stop meeting
            // and review" and an active model. Five statuses by five phases make 25 rows.
            const bool recording = phase.isBusy();
            QTest::addRow("dictation %s, recorder %s", statusName, phaseName)
                << status << phase << (dictating ? stop : start) << dictating
                << (recording ? stopMeeting : recordMeeting) << (dictating || recording);
        }
    }
}

void TestStatusMenuModel::items()
{
    QFETCH(DictationStatus, status);
    QFETCH(Phase, phase);
    QFETCH(QString, first);
    QFETCH(bool, cancelShown);
    QFETCH(QString, record);
    QFETCH(bool, active);

    Menu menu;
    menu.recorder.enter(phase);
    menu.model.setDictationStatus(status);

    // The whole menu in order, 13 entries with the separators. A hidden Cancel keeps its place in
    // the list, so positions do not shift with the status.
    const QStringList expected {first,
                                cancelShown ? u"Cancel"_s : u"(Cancel)"_s,
                                u"-"_s,
                                record,
                                u"Meetings"_s,
                                u"-"_s,
                                u"History"_s,
                                u"Settings"_s,
                                u"Setup guide"_s,
                                u"-"_s,
                                u"Check for updates\u2026"_s,
                                u"-"_s,
                                u"Quit Tamso Rorev"_s};
    QCOMPARE(outline(menu.model.items()), expected);
    QCOMPARE(menu.model.isActive(), active);
}

void TestStatusMenuModel::iconsAndSymbols()
{
    Menu menu;
    QStringList symbols;
    for (const StatusMenuModel::Item& item : menu.model.items()) {
        if (!item.symbol.isEmpty())
            symbols << item.title + u' ' + item.symbol;
    }
    // Only these four items name a symbol. The icon test at the end counts on the same four.
    QCOMPARE(symbols, (QStringList {u"Meetings person.2"_s, u"History clock.arrow.circlepath"_s,
                                    u"Settings gearshape"_s, u"Setup guide sparkles.rectangle.stack"_s}));
}

void TestStatusMenuModel::followsChanges()
{
    Menu menu;
    QSignalSpy changes(&menu.model, &StatusMenuModel::changed);
    // The model hears of this through the recorder, with no call on the model itself. The counts
    // below are running totals, so each step must add exactly one signal.
    menu.recorder.enter(Phase::Recording);
    QCOMPARE(changes.count(), 1);
    menu.model.setDictationStatus(DictationStatus::Listening);
    QCOMPARE(changes.count(), 2);
    // Every assignment is announced, also of the same status.
    menu.model.setDictationStatus(DictationStatus::Listening);
    QCOMPARE(changes.count(), 3);
}

// RecordMeeting is left out: it reaches the recorder instead of a callback and has its own test
// below.
void TestStatusMenuModel::actions_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("call");

    QTest::newRow("start or stop") << Action::ToggleDictation << u"toggle"_s;
    QTest::newRow("cancel") << Action::CancelDictation << u"cancel"_s;
    QTest::newRow("meetings") << Action::Meetings << u"meetings"_s;
    QTest::newRow("history") << Action::History << u"history"_s;
    QTest::newRow("settings") << Action::Settings << u"settings"_s;
    QTest::newRow("setup guide") << Action::SetupGuide << u"setup guide"_s;
    QTest::newRow("updates") << Action::CheckForUpdates << u"updates"_s;
    QTest::newRow("quit") << Action::Quit << u"quit"_s;
}

void TestStatusMenuModel::actions()
{
    QFETCH(Action, action);
    QFETCH(QString, call);

    Menu menu;
    menu.model.trigger(action);
    // A new task: nothing runs inside the menu's own handling.
    QVERIFY(menu.calls.isEmpty());
    // Waiting runs the event loop, which lets the deferred action happen. Comparing the whole list
    // also catches a wrong callback called along with the right one.
    QTRY_COMPARE(menu.calls, QStringList {call});
}

void TestStatusMenuModel::recordDecidesWhenItRuns_data()
{
    QTest::addColumn<Phase>("whenChosen");
    QTest::addColumn<Phase>("whenRun");
    QTest::addColumn<QString>("call");

    // A start as the fake recorder logs it.
    const QString start = u"start - manual -"_s;
    // The explicit Phase(...) matters because the row takes each value's type from its argument,
    // and that must match the column's type.
    QTest::newRow("idle") << Phase(Phase::Idle) << Phase(Phase::Idle) << start;
    QTest::newRow("failed") << Phase::failed(u"x"_s) << Phase::failed(u"x"_s) << start;
    QTest::newRow("recording") << Phase(Phase::Recording) << Phase(Phase::Recording) << u"stop"_s;
    QTest::newRow("began starting meanwhile") << Phase(Phase::Idle) << Phase(Phase::Starting) << u"stop"_s;
    QTest::newRow("stopped meanwhile") << Phase(Phase::Stopping) << Phase(Phase::Idle) << start;
}

void TestStatusMenuModel::recordDecidesWhenItRuns()
{
    QFETCH(Phase, whenChosen);
    QFETCH(Phase, whenRun);
    QFETCH(QString, call);

    Menu menu;
    menu.recorder.enter(whenChosen);
    menu.model.trigger(Action::RecordMeeting);
    // No event loop runs between the trigger and this line, so the deferred action meets the
    // second phase. In "began starting meanwhile" the entry is chosen while idle but runs while
    // starting, and must therefore stop; in "stopped meanwhile" it is chosen while stopping but
    // runs while idle, and must start.
    menu.recorder.enter(whenRun);
    QTRY_COMPARE(menu.recorder.calls, QStringList {call});
    QVERIFY(menu.calls.isEmpty());
    // Let a stop end, so that nothing waits on the recorder when it goes.
    menu.recorder.finishStop();
    QTRY_VERIFY(!menu.recorder.phase().isBusy());
}

void TestStatusMenuModel::presenterMirrorsTheModel()
{
    Menu menu;
    TrayMenuPresenter presenter(menu.model);
    QMenu* qmenu = presenter.menu();
    // A separator is a QAction too, so the two sizes match without leaving any out.
    QCOMPARE(qmenu->actions().size(), menu.model.items().size());
    QCOMPARE(presenter.trayIcon()->contextMenu(), qmenu);

    QAction* first = presenter.action(Action::ToggleDictation);
    QAction* cancel = presenter.action(Action::CancelDictation);
    QCOMPARE(first->text(), u"Start Rorev"_s);
    QVERIFY(!cancel->isVisible());
    QVERIFY(!presenter.action(Action::History)->icon().isNull());
    // Kept as pixels, since QIcon has no comparison of its own. It must be taken before the status
    // changes below.
    const QImage idleIcon = presenter.trayIcon()->icon().pixmap(18, 18).toImage();

    menu.model.setDictationStatus(DictationStatus::Listening);
    // Checked without waiting: the presenter has to update within the model's change signal. It
    // also has to alter the existing actions, because the pointers fetched above are still in use.
    QCOMPARE(first->text(), u"Stop Rorev"_s);
    QVERIFY(cancel->isVisible());
    QVERIFY(presenter.trayIcon()->icon().pixmap(18, 18).toImage() != idleIcon);

    menu.recorder.enter(Phase::Recording);
    QCOMPARE(presenter.action(Action::RecordMeeting)->text(), u"Stop meeting and review"_s);

    // Takes the full way from the QAction through the model to the callback, and the last step is
    // deferred, hence the wait.
    cancel->trigger();
    QTRY_COMPARE(menu.calls, QStringList {u"cancel"_s});
}

void TestStatusMenuModel::checkForUpdatesNeedsAFeed()
{
    Menu menu;
    menu.hasFeed = false;
    TrayMenuPresenter presenter(menu.model);
    // Looks the item up afresh on each call, so that every check sees the model's present state
    // and not an earlier copy.
    const auto item = [&menu] {
        for (const StatusMenuModel::Item& item : menu.model.items()) {
            if (item.kind == StatusMenuModel::Item::Button && item.action == Action::CheckForUpdates)
                return item;
        }
        return StatusMenuModel::Item {};
    };
    // Shown, but off: this build is updated by the package manager.
    QVERIFY(item().visible);
    QVERIFY(!item().enabled);
    QVERIFY(!presenter.action(Action::CheckForUpdates)->isEnabled());
    menu.model.trigger(Action::CheckForUpdates);
    // Gives the wait below something to end on. If the update check before it were let through,
    // the list would hold "updates" as well and never equal just "settings".
    menu.model.trigger(Action::Settings);
    QTRY_COMPARE(menu.calls, QStringList {u"settings"_s});

    // Every other item stays on.
    for (const StatusMenuModel::Item& other : menu.model.items())
        QVERIFY2(other.enabled || other.action == Action::CheckForUpdates, qPrintable(other.title));

    // With a feed, it checks.
    menu.hasFeed = true;
    // The status is idle already, but every assignment is announced, and that is what makes the
    // presenter read the feed again.
    menu.model.setDictationStatus(DictationStatus::Idle);
    QVERIFY(item().enabled);
    QVERIFY(presenter.action(Action::CheckForUpdates)->isEnabled());
    menu.model.trigger(Action::CheckForUpdates);
    // The log is never cleared, so "settings" from above still comes first.
    QTRY_COMPARE(menu.calls, (QStringList {u"settings"_s, u"updates"_s}));
}

void TestStatusMenuModel::menuIconsUnderAThemeWithoutIcons()
{
    // A desktop whose icon theme has none of the usual names, as under openbox.
    QTemporaryDir themes;
    QVERIFY(themes.isValid());
    QVERIFY(QDir(themes.path()).mkpath(u"bare"_s));
    QFile index(themes.filePath(u"bare/index.theme"_s));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Bare\nDirectories=\n");
    index.close();
    // These settings hold for the whole process and must be in place before the presenter makes
    // its icons. Both the theme and its fallback are the bare one, so no name can be found
    // elsewhere. Test functions run in the order of their declaration, and this one is last; one
    // added after it would start with the bare theme.
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setFallbackSearchPaths({});
    QIcon::setThemeName(u"bare"_s);
    QIcon::setFallbackThemeName(u"bare"_s);

    Menu menu;
    TrayMenuPresenter presenter(menu.model);
    QList<QImage> drawn;
    for (const StatusMenuModel::Item& item : menu.model.items()) {
        if (item.kind == StatusMenuModel::Item::Separator)
            continue;
        const QIcon icon = presenter.action(item.action)->icon();
        if (item.symbol.isEmpty()) {
            QVERIFY2(icon.isNull(), qPrintable(item.title));
            continue;
        }
        QVERIFY2(!icon.isNull(), qPrintable(item.title));
        const QImage image = icon.pixmap(16, 16).toImage();
        // An icon that is not null can still paint nothing, so at least one pixel must not be
        // fully transparent.
        const bool inked = [&image] {
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) > 0)
                        return true;
                }
            }
            return false;
        }();
        QVERIFY2(inked, qPrintable(item.title));
        // Each item its own picture.
        QVERIFY2(!drawn.contains(image), qPrintable(item.title));
        drawn << image;
    }
    // Shows that the loop really met the four items with symbols and did not pass by skipping
    // them.
    QCOMPARE(drawn.size(), 4);
}

// QMenu and QSystemTrayIcon need a QApplication, so the guiless main would not do here.
TAMSO_TEST_MAIN(TestStatusMenuModel)
#include "TestStatusMenuModel.moc"

/*
 * Runs the prompt controller on a virtual clock and checks how a prompt ends: by an answer, a
 * time-out, a withdrawal or a newer prompt. Specs from spec() write their name and the action to
 * m_ran, so a test can read which actions ran and in what order. A test shows prompts, answers
 * them or moves the clock, then compares that list with the controller's open spec and prompt
 * number. The later tests also look at the card through the model and the fake window.
 */
#include "PromptFakes.h"
#include "TestMain.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// One prompt at a time, on virtual time: answers, time-outs and replacements.
class TestMeetingPromptController : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void answers_data();
    void answers();
    void timeoutClosesThenRunsItsAction_data();
    void timeoutClosesThenRunsItsAction();
    void replacedPromptsActionsNeverRun();
    void everyShowIsNumbered();
    void anActionMayShowTheNextPrompt();
    void withdraw_data();
    void withdraw();
    void anActionThatShowsKeepsTheCardIn();
    void aReplacementReplaysTheReveal();

private:
    MeetingPromptSpec spec(const QString& name, std::optional<double> timeout = std::nullopt, bool withSecond = true);

    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<PromptFakes> m_fakes;
    std::unique_ptr<MeetingPromptController> m_prompts;
    QStringList m_ran;
};

void TestMeetingPromptController::init()
{
    m_clock = std::make_unique<VirtualClock>();
    m_fakes = std::make_unique<PromptFakes>(*m_clock);
    m_prompts = m_fakes->make();
    // One test object serves all tests and rows, so entries of the test before would stay in the
    // list.
    m_ran.clear();
}

// The actions hold the name by value, so they can run long after this returns. Without a second
// button both its title and its action stay unset.
MeetingPromptSpec TestMeetingPromptController::spec(const QString& name, std::optional<double> timeout, bool withSecond)
{
    MeetingPromptSpec result;
    result.title = name;
    result.primary = u"OK"_s;
    // In seconds: a value of 180 comes due after 180000 ms on the clock.
    result.timeout = timeout;
    result.onPrimary = [this, name] {
        m_ran << name + u" primary"_s;
    };
    if (withSecond) {
        result.secondary = u"Skip"_s;
        result.onSecondary = [this, name] {
            m_ran << name + u" secondary"_s;
        };
    }
    // Set even when no time-out is given. Such a prompt stays open, as "b" does for 60 s in
    // replacedPromptsActionsNeverRun().
    result.onTimeout = [this, name] {
        m_ran << name + u" timeout"_s;
    };
    return result;
}

void TestMeetingPromptController::answers_data()
{
    QTest::addColumn<bool>("primary");
    QTest::addColumn<bool>("withSecond");
    QTest::addColumn<QStringList>("ran");

    QTest::newRow("primary") << true << true << QStringList {u"a primary"_s};
    QTest::newRow("secondary") << false << true << QStringList {u"a secondary"_s};
    // Answering with the missing second button still closes the prompt; there is just nothing to
    // run.
    QTest::newRow("secondary without its action") << false << false << QStringList();
}

// An answer closes the prompt, runs one action once, and cancels the time-out.
void TestMeetingPromptController::answers()
{
    QFETCH(bool, primary);
    QFETCH(bool, withSecond);
    QFETCH(QStringList, ran);

    m_prompts->show(spec(u"a"_s, 10, withSecond));
    m_prompts->answer(primary);
    // The second answer finds no open prompt and must add nothing to the list.
    m_prompts->answer(primary);
    // Well past the 10 s time-out, so one left pending would show up as "a timeout".
    m_clock->advance(60s);
    QCOMPARE(m_ran, ran);
    QCOMPARE(m_prompts->spec().has_value(), false);
    QCOMPARE(m_prompts->openPrompt(), std::nullopt);
}

void TestMeetingPromptController::timeoutClosesThenRunsItsAction_data()
{
    QTest::addColumn<bool>("withAction");

    QTest::newRow("with an action") << true;
    QTest::newRow("without one") << false;
}

void TestMeetingPromptController::timeoutClosesThenRunsItsAction()
{
    QFETCH(bool, withAction);

    MeetingPromptSpec timed = spec(u"a"_s, 180);
    if (!withAction)
        timed.onTimeout = nullptr;
    // Set from inside the action, which looks at the controller while it runs. In the row without
    // an action it stays false, which is why it is compared with withAction.
    bool closedFirst = false;
    if (withAction)
        timed.onTimeout = [this, &closedFirst] {
            closedFirst = !m_prompts->spec();
            m_ran << u"a timeout"_s;
        };
    m_prompts->show(timed);
    // One millisecond short of 180 s the prompt must still be open.
    m_clock->advance(179999ms);
    QVERIFY(m_prompts->spec());
    m_clock->advance(1ms);
    QVERIFY(!m_prompts->spec());
    QCOMPARE(m_ran, withAction ? QStringList {u"a timeout"_s} : QStringList());
    QCOMPARE(closedFirst, withAction);
}

void TestMeetingPromptController::replacedPromptsActionsNeverRun()
{
    // The 5 s time-out has to go with its prompt: left running, it would fire under "b" during the
    // 60 s below.
    m_prompts->show(spec(u"a"_s, 5));
    m_prompts->show(spec(u"b"_s));
    m_clock->advance(60s);
    QCOMPARE(m_prompts->spec()->title, u"b"_s);
    m_prompts->answer(true);
    QCOMPARE(m_ran, QStringList {u"b primary"_s});
}

void TestMeetingPromptController::everyShowIsNumbered()
{
    QSignalSpy changes(m_prompts.get(), &MeetingPromptController::specChanged);
    m_prompts->show(spec(u"a"_s));
    QCOMPARE(m_prompts->openPrompt(), std::optional<quint64>(1));
    m_prompts->show(spec(u"b"_s));
    QCOMPARE(m_prompts->openPrompt(), std::optional<quint64>(2));
    m_prompts->answer(false);
    QCOMPARE(m_prompts->openPrompt(), std::nullopt);
    m_prompts->show(spec(u"c"_s));
    // Closing takes no number and gives none back, so the third show is 3 although one prompt was
    // answered in between.
    QCOMPARE(m_prompts->openPrompt(), std::optional<quint64>(3));
    // Three shows and one answer. Replacing "a" with "b" counts as one change, not as a close
    // followed by an open.
    QCOMPARE(changes.size(), 4);
}

void TestMeetingPromptController::anActionMayShowTheNextPrompt()
{
    MeetingPromptSpec first = spec(u"a"_s, 5);
    // Calls show() from within answer(). The old prompt must be closed before its action runs, or
    // the closing would take the new one away.
    first.onPrimary = [this] {
        m_prompts->show(spec(u"b"_s, 5));
    };
    m_prompts->show(first);
    m_prompts->answer(true);
    QCOMPARE(m_prompts->spec()->title, u"b"_s);
    m_clock->advance(5s);
    // The clock stood still between the two shows, so both time-outs would fall due at the same 5
    // s. Only the second prompt's may run.
    QCOMPARE(m_ran, QStringList {u"b timeout"_s});
}

// Prompts are numbered from 1 in the order shown. An empty "left" means that no prompt remains
// open.
void TestMeetingPromptController::withdraw_data()
{
    QTest::addColumn<int>("shows");
    QTest::addColumn<bool>("answeredFirst");
    QTest::addColumn<quint64>("withdrawn");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QStringList>("ran");

    QTest::newRow("the prompt on screen") << 1 << false << quint64(1) << QString() << QStringList();
    // The open prompt is number 2, so withdrawing 1 leaves it alone and its time-out runs later.
    QTest::newRow("an older prompt") << 2 << false << quint64(1) << u"b"_s << QStringList {u"b timeout"_s};
    QTest::newRow("after its answer") << 1 << true << quint64(1) << QString() << QStringList {u"a secondary"_s};
    QTest::newRow("one never shown") << 1 << false << quint64(7) << u"a"_s << QStringList {u"a timeout"_s};
}

// An owner takes back its own question only while that question is on screen,
// and then none of its actions runs, its time-out included.
void TestMeetingPromptController::withdraw()
{
    QFETCH(int, shows);
    QFETCH(bool, answeredFirst);
    QFETCH(quint64, withdrawn);
    QFETCH(QString, left);
    QFETCH(QStringList, ran);

    // Names the prompts "a", "b" and so on, with a time-out of 120 s each.
    for (int index = 0; index < shows; ++index)
        m_prompts->show(spec(QString(QChar(u'a' + index)), 120));
    if (answeredFirst)
        m_prompts->answer(false);
    m_prompts->withdraw(withdrawn);

    QCOMPARE(m_prompts->spec() ? m_prompts->spec()->title : QString(), left);
    QCOMPARE(m_prompts->openPrompt().has_value(), !left.isEmpty());
    QCOMPARE(m_prompts->model().isShowing(), !left.isEmpty());
    // Long enough for a hide to end and order the window out, yet far short of the time-out.
    m_clock->advance(500ms);
    QCOMPARE(m_fakes->window->isVisible(), !left.isEmpty());
    // Now 120.5 s after the shows: a prompt still open has timed out, a withdrawn one must have
    // stayed silent.
    m_clock->advance(120s);
    QCOMPARE(m_ran, ran);
}

// An answer's action that asks the next question keeps the card on screen:
// the hide's order-out finds it showing again.
void TestMeetingPromptController::anActionThatShowsKeepsTheCardIn()
{
    MeetingPromptSpec first = spec(u"a"_s);
    first.onPrimary = [this] {
        m_prompts->show(spec(u"b"_s));
    };
    m_prompts->show(first);
    m_clock->advance(1s);
    m_prompts->answer(true);
    m_clock->advance(500ms);
    QVERIFY(m_fakes->window->isVisible());
    // Zero, so the window did not leave and come back between the two questions.
    QCOMPARE(m_fakes->window->outOrders, 0);
    QVERIFY(m_prompts->model().isShowing());
    QCOMPARE(m_prompts->spec()->title, u"b"_s);
}

void TestMeetingPromptController::aReplacementReplaysTheReveal()
{
    m_prompts->show(spec(u"a"_s));
    m_clock->advance(2s);
    m_prompts->show(spec(u"b"_s));
    // The start moves to the second show, 2 s after the first, so the card builds up anew.
    QCOMPARE(m_prompts->model().revealStart(), m_clock->now());
    QVERIFY(m_prompts->model().isShowing());
    // A replacement orders the window to the front again, though it was already in.
    QCOMPARE(m_fakes->window->frontOrders.size(), 2);
}

TAMSO_TEST_MAIN(TestMeetingPromptController)
#include "TestMeetingPromptController.moc"

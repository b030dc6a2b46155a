// The onboarding window on the settings on disk and the dictation controller
// on the shared fakes, in virtual time: its frame, the header and footer of
// each page, the permission polling, finishing and closing, and which
// dictation closing the window ends.
#include "OnboardingFixture.h"
#include "StartedTask.h"
#include "TestMain.h"
#include "app/FirstWindow.h"
#include "design/TamsoButton.h"
#include "design/TamsoHeadline.h"
#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "onboarding/MacStep.h"
#include "onboarding/OnboardingFooter.h"
#include "onboarding/OnboardingHeader.h"
#include "onboarding/OnboardingProgress.h"
#include "onboarding/PermissionRow.h"
#include "platform/DefaultsReading.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScreen>
#include <QTest>

using namespace std::chrono_literals;

// QTest::addColumn only accepts types known to the meta-type system. The footer and closing tables
// both have a column of this enum, so the declaration has to come before their first use.
Q_DECLARE_METATYPE(DictationStatus::Kind)

namespace {

// Reads the settings file itself rather than asking the defaults object, so a test sees what has
// reached the disk. A file that can't be opened or parsed gives an empty object, so a check that a
// key is absent also passes when nothing was ever written.
QJsonObject defaultsFile(const OnboardingFixture& f)
{
    QFile file(f.disk.folder.filePath(u"defaults.json"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Counts the hide events a window gets, from the window system and from the app.
struct HideEvents : QObject
{
    int spontaneous = 0;
    int fromTheApp = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt marks an event spontaneous when it came from the window system, as on minimising, and
        // not when the app called hide() or close(). Both arms of the conditional are int
        // variables, so the increment lands on the chosen counter itself.
        if (event->type() == QEvent::Hide)
            ++(event->spontaneous() ? spontaneous : fromTheApp);
        // False passes the event on. Returning true would keep the window from seeing its own
        // hide, and the test would change what it observes.
        return false;
    }
};

// The button style is a variant, so the question is which alternative it holds, not what colours
// it has. footer() uses this to tell the one label that goes with an outlined button from the
// others.
bool isOutline(const TamsoButton& button)
{
    return std::holds_alternative<TamsoOutlineButtonStyle>(button.buttonStyle());
}

} // namespace

// Qt Test calls the private slots in order, and runs a slot once for each row that the slot of the
// same name ending in _data adds. Each run builds its own OnboardingFixture, so no settings,
// grants or dictation carry over from one run to the next.
class TestOnboardingWindow : public QObject
{
    Q_OBJECT

private slots:
    void firstShowing();
    void header_data();
    void header();
    void progressBars();
    void footer_data();
    void footer();
    void pollingWhileAccessibilityIsMissing();
    void activationReadsAgainOnEveryPage();
    void finishSetupKeepsTheFlag();
    void closingLeavesTheFlagAndThePage();
    void closingEndsOnlyTheTryOut_data();
    void closingEndsOnlyTheTryOut();
};

void TestOnboardingWindow::firstShowing()
{
    // The desktop as it comes: nothing granted to the app yet, nothing stored.
    OnboardingFixture f;
    f.trust.setTrusted(false);
    // The key has to be absent, not merely false: this is the state before onboarding has ever
    // been finished.
    QVERIFY(!f.disk.defaults.object(OnboardingWindowController::completedKey));

    OnboardingWindow& window = f.window();
    QCOMPARE(f.windows->window(), &window);
    QCOMPARE(window.windowTitle(), u"Welcome to Tamso Rorev"_s);
    QCOMPARE(window.size(), QSize(680, 720));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(window.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // Checked before open(), so the window already has its place when it first appears. The
    // available geometry leaves out the space that desktop panels reserve.
    QCOMPARE(window.frameGeometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());

    f.open();
    OnboardingView& view = f.view();
    QCOMPARE(view.step(), 0);
    QCOMPARE(view.header()->counter()->text(), u"1/5"_s);
    QVERIFY(view.footer()->backButton()->isHidden());
    QCOMPARE(view.footer()->primaryButton()->text(), u"Continue"_s);
    QVERIFY(view.footer()->primaryButton()->isEnabled());
    // The frame: header, hairline, page, hairline, footer 72 high at the bottom.
    QCOMPARE(view.geometry(), QRect(QPoint(0, 0), QSize(680, 720)));
    // QRect::bottom() is the last row inside the rectangle, so a footer ending at the edge of a
    // 720 high window has its bottom at 719, and with 72 rows it starts at 648.
    QCOMPARE(view.footer()->geometry().bottom(), 719);
    QCOMPARE(view.footer()->height(), 72);
    QCOMPARE(view.header()->y(), 0);
    const QImage shot = window.grab().toImage();
    // The grabbed image is in device pixels while the layout is in logical ones, so each sampled
    // point is multiplied by the ratio. At a ratio of 2, the point (340, 400) is read at (680,
    // 800).
    const qreal ratio = shot.devicePixelRatio();
    // The hairline under the header, and the paper under the page.
    const int hairline = view.header()->geometry().bottom() + 1;
    QCOMPARE(shot.pixelColor(QPoint(340, hairline) * ratio), TamsoPalette::border());
    const QColor paper = shot.pixelColor(QPoint(340, 400) * ratio);
    // Paper is compared by its red channel alone and may differ by up to 23 levels, whereas the
    // hairline above must match its colour exactly.
    QVERIFY2(qAbs(paper.red() - TamsoPalette::paper().red()) < 24, qPrintable(paper.name()));
}

void TestOnboardingWindow::header_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("footnote");

    // The welcome headline is the only one with a footnote.
    QTest::newRow("welcome") << 0 << u"1/5"_s << u"The world's most accurate"_s << true;
    QTest::newRow("permissions, in Linux words") << 1 << u"2/5"_s << u"Set up your computer"_s << false;
    QTest::newRow("account") << 2 << u"3/5"_s << u"Keep Tamso Rorev free"_s << false;
    QTest::newRow("try-out") << 3 << u"4/5"_s << u"Try it in your language"_s << false;
    QTest::newRow("meetings") << 4 << u"5/5"_s << u"It sits in your meetings"_s << false;
}

void TestOnboardingWindow::header()
{
    QFETCH(int, step);
    QFETCH(QString, counter);
    QFETCH(QString, title);
    QFETCH(bool, footnote);
    OnboardingFixture f;
    f.open();
    f.goTo(step);
    // A bar takes 300 ms to change colour, as progressBars() shows, so the colours below are read
    // only after the change is over.
    f.advance(300ms);

    OnboardingHeader& header = *f.view().header();
    QCOMPARE(f.view().stepTitle(), title);
    QCOMPARE(header.headline()->text(), title);
    QCOMPARE(header.headline()->footnote().has_value(), footnote);
    // Titles are pinned word for word by the table. The subtitle is only required to be the one
    // the view gives for this step.
    QCOMPARE(header.subtitle()->text(), f.view().stepSubtitle());
    QCOMPARE(header.counter()->text(), counter);
    // The current page counts as reached: on step 2, bars 0 to 2 are filled and bars 3 and 4 are
    // still pale.
    for (int bar = 0; bar < 5; ++bar)
        QCOMPARE(header.progress()->barColour(bar), bar <= step ? TamsoPalette::forest() : TamsoPalette::alpha8());
    // The subtitle wraps below the headline, whatever its length, above the bars.
    QVERIFY(header.subtitle()->geometry().top() >= header.headline()->geometry().bottom());
    QVERIFY(header.progress()->geometry().top() > header.subtitle()->geometry().bottom());
    // A wrapped label that is exactly as high as its text needs at this width neither cuts off a
    // line nor leaves a gap.
    QCOMPARE(header.subtitle()->height(), header.subtitle()->heightForWidth(header.subtitle()->width()));
}

void TestOnboardingWindow::progressBars()
{
    OnboardingFixture f;
    f.open();
    OnboardingProgress& progress = *f.view().header()->progress();
    QCOMPARE(progress.width(), 632);
    QCOMPARE(progress.height(), 2);
    // Five bars of 123.2 and four gaps of 4 make 616 + 16 = 632, the full width. Each bar starts
    // 127.2 after the one before, so the last runs from 508.8 to 632.
    for (int bar = 0; bar < 5; ++bar)
        QCOMPARE(progress.barRect(bar), QRectF(bar * 127.2, 0, 123.2, 2));
    const QImage shot = progress.grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    QCOMPARE(shot.pixelColor(QPoint(60, 1) * ratio), TamsoPalette::forest());

    f.view().footer()->primaryButton()->click();
    f.run();
    // The page has changed, but virtual time has not moved, so the second bar still shows the
    // colour it starts from.
    QCOMPARE(progress.barColour(1), TamsoPalette::alpha8());
    f.clock.advance(150ms);
    const QColor halfway = progress.barColour(1);
    QVERIFY2(halfway != TamsoPalette::alpha8() && halfway != TamsoPalette::forest(), qPrintable(halfway.name()));
    // Being different from both ends is not enough: the opacity must already have risen, so the
    // bar is on its way towards the filled colour.
    QVERIFY(halfway.alpha() > TamsoPalette::alpha8().alpha());
    QCOMPARE(progress.barColour(0), TamsoPalette::forest());
    f.clock.advance(150ms);
    QCOMPARE(progress.barColour(1), TamsoPalette::forest());

    // Back empties it the same way.
    f.view().footer()->backButton()->click();
    f.clock.advance(300ms);
    QCOMPARE(progress.barColour(1), TamsoPalette::alpha8());
}

void TestOnboardingWindow::footer_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<bool>("accessibility");
    QTest::addColumn<DictationStatus::Kind>("status");
    QTest::addColumn<bool>("back");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<bool>("enabled");

    const auto idle = DictationStatus::Idle;
    QTest::newRow("welcome") << 0 << false << false << idle << false << u"Continue"_s << true;
    // The microphone is what page 1 insists on. Accessibility alone leaves the button disabled,
    // while the microphone alone enables it under another label.
    QTest::newRow("permissions, neither") << 1 << false << false << idle << true << u"Continue"_s << false;
    QTest::newRow("permissions, Accessibility alone") << 1 << false << true << idle << true << u"Continue"_s << false;
    QTest::newRow("permissions, microphone alone")
        << 1 << true << false << idle << true << u"Continue without realtime typing"_s << true;
    QTest::newRow("permissions, both") << 1 << true << true << idle << true << u"Continue"_s << true;
    // Nothing is granted in this row and the button is still enabled, which shows that the
    // permissions hold back only their own page.
    QTest::newRow("account") << 2 << false << false << idle << true << u"Continue"_s << true;
    QTest::newRow("try-out, idle") << 3 << true << true << idle << true << u"Continue"_s << true;
    QTest::newRow("try-out, preparing") << 3 << true << true << DictationStatus::Preparing << true << u"Continue"_s
                                        << false;
    QTest::newRow("try-out, listening") << 3 << true << true << DictationStatus::Listening << true << u"Continue"_s
                                        << false;
    QTest::newRow("try-out, finishing") << 3 << true << true << DictationStatus::Finishing << true << u"Continue"_s
                                        << false;
    // A failed dictation is no longer running, so it does not hold the user on the page as
    // preparing, listening and finishing do.
    QTest::newRow("try-out, failed") << 3 << true << true << DictationStatus::Failed << true << u"Continue"_s << true;
    QTest::newRow("meetings") << 4 << false << false << idle << true << u"Finish setup"_s << true;
}

void TestOnboardingWindow::footer()
{
    QFETCH(int, step);
    QFETCH(bool, microphone);
    QFETCH(bool, accessibility);
    QFETCH(DictationStatus::Kind, status);
    QFETCH(bool, back);
    QFETCH(QString, primary);
    QFETCH(bool, enabled);
    OnboardingFixture f;
    f.open();
    f.goTo(step);
    f.microphone.authorised = microphone;
    f.trust.setTrusted(accessibility);
    // The view keeps its last reading of the permissions, so changing the fakes shows nothing
    // until it reads again. Not every page polls, hence the explicit call.
    f.view().refreshPermissions();
    if (status != DictationStatus::Idle) {
        // A step must be held before the action that reaches it. Holding the mint keeps the
        // dictation in Preparing, and further down holding the client's finish keeps stop() in
        // Finishing; otherwise the fakes could run straight past the status wanted.
        if (status == DictationStatus::Preparing)
            f.pipeline.mintStep.held = true;
        f.startDictation(true);
        if (status == DictationStatus::Finishing) {
            f.pipeline.client().finishStep.held = true;
            f.controller.stop();
            f.run();
        } else if (status == DictationStatus::Failed) {
            f.pipeline.client().reportError(u"Speech service error 503."_s);
            f.run();
        }
        // Makes sure the row's status was really reached, so that the button is not judged in some
        // other state.
        QCOMPARE(f.controller.status().kind(), status);
    }
    f.settle();

    OnboardingFooter& footer = *f.view().footer();
    QCOMPARE(footer.backButton()->isVisible(), back);
    TamsoButton& button = *footer.primaryButton();
    QVERIFY(button.isVisible());
    QCOMPARE(button.text(), primary);
    QCOMPARE(button.isEnabled(), enabled);
    QCOMPARE(f.view().canContinue(), enabled || primary == u"Finish setup"_s);
    QCOMPARE(isOutline(button), primary == u"Continue without realtime typing"_s);
    // At the right, vertically centred in the 72 of the footer.
    QCOMPARE(footer.mapTo(&f.window(), button.geometry().topRight()).x() + 1, 680 - 24);
    // The middle of 72 is 36. QRect::center() works in whole pixels, so a button of even height
    // can come out one off.
    QVERIFY(qAbs(button.geometry().center().y() - 36) <= 1);

    // "Finish setup" is left out because it closes the window instead of moving to a next page;
    // finishSetupKeepsTheFlag() covers it.
    if (enabled && primary != u"Finish setup"_s) {
        button.click();
        QCOMPARE(f.view().step(), step + 1);
    }
    if (back) {
        // The step is read afresh because the click above may have moved on. From step 2 with an
        // enabled button, Continue leads to 3 and Back returns to 2; with a disabled one, Back
        // leads from the row's own step.
        const int now = f.view().step();
        footer.backButton()->click();
        QCOMPARE(f.view().step(), now - 1);
    }
    // Nothing is left waiting on a step of the fakes.
    f.controller.cancel();
    // Released only after the cancel, so a held step resumes into a dictation that has already
    // been called off.
    f.pipeline.mintStep.release();
    if (!f.pipeline.clients.empty())
        f.pipeline.client().finishStep.release();
    f.run();
}

void TestOnboardingWindow::pollingWhileAccessibilityIsMissing()
{
    OnboardingFixture f;
    f.trust.setTrusted(false);
    f.open();
    // The welcome page reads nothing, however long it stays.
    f.trust.reads = 0;
    f.clock.advance(2s);
    QCOMPARE(f.trust.reads, 0);
    QVERIFY(!f.view().isPolling());

    f.view().goOn();
    // Arriving on the permissions page reads at once, without waiting for the first interval to
    // pass.
    QCOMPARE(f.trust.reads, 1);
    QVERIFY(f.view().isPolling());
    // 499 ms without a read and then one more with it pin the interval to exactly 500 ms.
    f.clock.advance(499ms);
    QCOMPARE(f.trust.reads, 1);
    f.clock.advance(1ms);
    QCOMPARE(f.trust.reads, 2);
    // The microphone's answer alone does not end it.
    f.microphone.authorised = false;
    f.clock.advance(500ms);
    QCOMPARE(f.trust.reads, 3);
    QVERIFY(!f.view().microphoneGranted());
    f.microphone.authorised = true;
    f.clock.advance(200ms);
    f.trust.setTrusted(true);
    // The grant is given 200 ms into an interval and stays unseen until the next read 300 ms
    // later, which is the fourth. That read finds both permissions and ends the polling.
    QVERIFY(!f.view().accessibilityGranted());
    f.clock.advance(300ms);
    QCOMPARE(f.trust.reads, 4);
    QVERIFY(f.view().accessibilityGranted());
    QVERIFY(f.view().microphoneGranted());
    QVERIFY(f.view().macStep()->accessibilityRow()->isGranted());
    // Polling that had gone on would have made six more reads in these three seconds.
    f.clock.advance(3s);
    QCOMPARE(f.trust.reads, 4);
    QVERIFY(!f.view().isPolling());

    // Missing again: leaving the page stops the reads, coming back starts them at once.
    f.trust.setTrusted(false);
    f.view().refreshPermissions();
    f.view().goOn();
    QVERIFY(!f.view().isPolling());
    f.trust.reads = 0;
    f.clock.advance(2s);
    QCOMPARE(f.trust.reads, 0);
    f.view().goBack();
    // Coming back to the page reads immediately and starts a fresh interval, so the next read
    // follows 500 ms later.
    QCOMPARE(f.trust.reads, 1);
    f.clock.advance(500ms);
    QCOMPARE(f.trust.reads, 2);
    f.view().goBack();
    f.clock.advance(2s);
    QCOMPARE(f.trust.reads, 2);
}

void TestOnboardingWindow::activationReadsAgainOnEveryPage()
{
    OnboardingFixture f;
    f.open();
    for (int step = 0; step < 5; ++step) {
        f.goTo(step);
        f.clock.advance(1s);
        // Exactly one of the two is granted on each page, and which one alternates: the microphone
        // on 0, 2 and 4, Accessibility on 1 and 3. A view that kept an old reading or mixed up the
        // two would fail on the next page.
        f.microphone.authorised = step % 2 == 0;
        f.trust.setTrusted(step % 2 == 1);
        const int reads = f.trust.reads;
        // The application's signal is emitted by hand, so the test does not depend on the window
        // system moving the focus. Only becoming active may cause a read.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(f.trust.reads, reads);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(f.trust.reads, reads + 1);
        QCOMPARE(f.view().microphoneGranted(), step % 2 == 0);
        QCOMPARE(f.view().accessibilityGranted(), step % 2 == 1);
        // Both are granted again before moving on, so that no polling for a missing permission
        // adds reads to the next page's count.
        f.microphone.authorised = true;
        f.trust.setTrusted(true);
        f.view().refreshPermissions();
    }
    // A closed window reads nothing.
    f.window().close();
    const int reads = f.trust.reads;
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QCOMPARE(f.trust.reads, reads);
}

void TestOnboardingWindow::finishSetupKeepsTheFlag()
{
    OnboardingFixture f;
    f.open();
    f.goTo(4);
    f.disk.store.setStartHidden(true);
    // Evaluated afresh at each call, with the same other arguments. The answer can therefore
    // change from Onboarding to None only through the stored flag.
    const auto firstWindow = [&] {
        return chooseFirstWindow(
            DefaultsReading::boolReading(f.disk.defaults.object(OnboardingWindowController::completedKey)), true,
            QString(), f.disk.store.startHidden());
    };
    QCOMPARE(firstWindow(), FirstWindow::Onboarding);

    f.view().footer()->primaryButton()->click();
    f.settle();
    // The key is spelled out here instead of using the constant: renaming it would show onboarding
    // again to users who have finished it.
    QCOMPARE(defaultsFile(f).value(u"onboarding.completed.v1"_s), QJsonValue(true));
    QVERIFY(!f.window().isVisible());
    QCOMPARE(f.view().step(), 4);
    QCOMPARE(firstWindow(), FirstWindow::None);
}

void TestOnboardingWindow::closingLeavesTheFlagAndThePage()
{
    OnboardingFixture f;
    f.trust.setTrusted(false);
    // The request is made but not granted, so Accessibility stays missing and the page has a
    // reason to keep polling.
    f.trust.grantsOnRequest = false;
    f.open();
    f.goTo(1);
    f.view().requestAccessibility();
    QVERIFY(f.view().isPolling());

    // Minimised is not closed: the page goes on looking.
    f.window().showMinimized();
    f.settle();
    int reads = f.trust.reads;
    f.clock.advance(500ms);
    // A 500 ms stretch holds exactly one tick of the polling, wherever in the interval it starts.
    QCOMPARE(f.trust.reads, reads + 1);
    f.window().showNormal();
    f.settle();
    QVERIFY(f.view().isPolling());

    QVERIFY(f.window().close() || !f.window().isVisible());
    f.settle();
    QVERIFY(!f.window().isVisible());
    QVERIFY(!f.view().isPolling());
    reads = f.trust.reads;
    f.clock.advance(2s);
    QCOMPARE(f.trust.reads, reads);
    // Checked both in the defaults object and in the file, so a flag that was set but not yet
    // written would be noticed too.
    QVERIFY(!f.disk.defaults.object(OnboardingWindowController::completedKey));
    QVERIFY(!defaultsFile(f).contains(u"onboarding.completed.v1"_s));

    // Shown again: the same window, page and state, and the polling starts again.
    f.open();
    QCOMPARE(f.view().step(), 1);
    QVERIFY(f.view().accessibilityRequested());
    QVERIFY(f.view().isPolling());
    // The count was last taken after the close, so the one extra read is the immediate one made on
    // being shown again.
    QCOMPARE(f.trust.reads, reads + 1);
    QCOMPARE(f.view().header()->counter()->text(), u"2/5"_s);
}

void TestOnboardingWindow::closingEndsOnlyTheTryOut_data()
{
    QTest::addColumn<bool>("trial");
    QTest::addColumn<QString>("leave");
    QTest::addColumn<DictationStatus::Kind>("after");

    QTest::newRow("try-out listening, closed") << true << u"close"_s << DictationStatus::Idle;
    QTest::newRow("try-out finishing, closed: its text is lost")
        << true << u"close while finishing"_s << DictationStatus::Idle;
    // Hiding by the app ends the try-out just as closing does, whereas minimising and going back a
    // page leave it running.
    QTest::newRow("try-out listening, hidden by the app") << true << u"hide"_s << DictationStatus::Idle;
    QTest::newRow("shortcut dictation listening, closed") << false << u"close"_s << DictationStatus::Listening;
    QTest::newRow("try-out listening, minimised") << true << u"minimise"_s << DictationStatus::Listening;
    QTest::newRow("try-out listening, Back") << true << u"back"_s << DictationStatus::Listening;
}

void TestOnboardingWindow::closingEndsOnlyTheTryOut()
{
    QFETCH(bool, trial);
    QFETCH(QString, leave);
    QFETCH(DictationStatus::Kind, after);
    OnboardingFixture f;
    f.open();
    f.goTo(3);
    f.startDictation(trial);
    QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Listening));
    QCOMPARE(f.controller.isOnboardingTrial(), trial);
    f.pipeline.client().report(u"Hello there"_s, QString());
    f.run();

    std::shared_ptr<StartedTask<void>> stopping;
    if (leave == u"close"_s) {
        f.window().close();
    } else if (leave == u"close while finishing"_s) {
        // Keeps the stop waiting in Finishing, so the window closes while the text is still on its
        // way. The release after the close lets the late result arrive, and it must not be
        // delivered.
        f.pipeline.client().finishStep.held = true;
        stopping = startTask(f.controller.stop());
        f.run();
        QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Finishing));
        f.window().close();
        f.pipeline.client().finishStep.release();
    } else if (leave == u"hide"_s) {
        f.window().hide();
    } else if (leave == u"minimise"_s) {
        HideEvents hides;
        f.window().installEventFilter(&hides);
        f.window().showMinimized();
        f.settle();
        // Minimising sends the window a Hide event as well, here exactly one and from the window
        // system. Ending the try-out on every Hide would therefore end it here too.
        QCOMPARE(hides.spontaneous, 1);
        QCOMPARE(hides.fromTheApp, 0);
    } else {
        f.view().footer()->backButton()->click();
        QCOMPARE(f.view().step(), 2);
    }
    f.settle();
    QCOMPARE(f.controller.status().kind(), after);

    if (after == DictationStatus::Idle) {
        QVERIFY(f.pipeline.client().cancelled);
        QVERIFY(!f.controller.isOnboardingTrial());
        // Gives a late delivery time to happen before the clipboard, the typed text and the word
        // count are checked. An interrupted stop() must also have finished by then, not be left
        // waiting.
        f.advance(3s);
        if (stopping)
            QVERIFY(stopping->finished);
        QCOMPARE(f.clipboard.text(), QString());
        QCOMPARE(f.keys.typedText(), QString());
        QCOMPARE(f.settings.usageWords(), 0);
        return;
    }
    // Still running: its stop delivers as ever.
    QVERIFY(!f.pipeline.client().cancelled);
    stopping = startTask(f.controller.stop());
    f.advance(500ms);
    QVERIFY(stopping->finished);
    QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Idle));
    if (trial) {
        // A try-out's text goes to the page's transcript and the clipboard, while a shortcut
        // dictation is typed into the focused app even though onboarding was closed meanwhile.
        QCOMPARE(f.controller.trialTranscript(), u"Hello there"_s);
        QCOMPARE(f.clipboard.text(), u"Hello there"_s);
    } else {
        QCOMPARE(f.keys.typedText(), u"Hello there"_s);
    }
}

TAMSO_TEST_MAIN(TestOnboardingWindow)
#include "TestOnboardingWindow.moc"

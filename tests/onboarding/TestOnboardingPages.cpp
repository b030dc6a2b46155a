// Onboarding's welcome, account and meetings pages offscreen, on the window
// over the settings on disk, the account store with a browser the test plays
// and the shared prompt's controller on a fake desk, in virtual time.
#include "OnboardingFixture.h"
#include "TestMain.h"
#include "WidgetTesting.h"
#include "core/KeychainAccount.h"
#include "design/FontRegistrar.h"
#include "design/GridFrame.h"
#include "design/ProductProofRow.h"
#include "design/SoftShadow.h"
#include "design/TamsoButton.h"
#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoSwitch.h"
#include "design/TamsoToggleRow.h"
#include "meetings/prompt/MeetingPromptView.h"
#include "onboarding/AccountStep.h"
#include "onboarding/MeetingsStep.h"
#include "onboarding/OnboardingFooter.h"
#include "onboarding/WelcomeHero.h"
#include "onboarding/WelcomeStep.h"

#include <QAccessible>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace std::chrono_literals;

// Lets the enum travel in a QVariant, which is how addColumn and QFETCH pass it. The macro has to
// stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(AccountStep::Form)

namespace {

QUrl signInCallback(const QString& email)
{
    return QUrl(u"dedezuvezi://connected?code=vdk_"_s + QString(36, u'x') + u"&email="_s + email);
}

QJsonObject storedDefaults(const OnboardingFixture& f)
{
    // Reads the file and not the store, so a comparison with it proves that a setting was written
    // to disk.
    QFile file(f.disk.folder.filePath(u"defaults.json"_s));
    // A missing or unreadable file gives an empty object. Looking up a key in it yields an
    // undefined value, which equals neither true nor false, so the comparison fails and does not
    // pass by accident.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A click as the window system delivers it: to whatever lies under the point.
void clickThroughTheWindow(QWidget& target, QWidget& window)
{
    const QPoint at = target.mapTo(&window, target.rect().center());
    // Sending the click to the window lets Qt find the widget under the point and respect widgets
    // that let the mouse through; a click sent to a widget skips that search. The window must have
    // been shown, or windowHandle() is null.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
}

} // namespace

// The tests reach a page with goTo(): step 2 is the account and step 4 the meetings, while the
// welcome page is there on opening. Those that depend on the account wait for the keyring first,
// because the page's form follows from what it holds.
class TestOnboardingPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void welcomePage();
    void accountForms_data();
    void accountForms();
    void accountConnectAndMessages_data();
    void accountConnectAndMessages();
    void aSignInCompletingWhileShownLinks();
    void meetingsSample();
    void sampleButtonsAnswerNothing();
    void meetingSwitches();
};

void TestOnboardingPages::initTestCase()
{
    // The tests compare heights of wrapped texts and check that pages fit their window, and both
    // depend on the font in use.
    FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR));
}

void TestOnboardingPages::welcomePage()
{
    OnboardingFixture f;
    // Set before the window is opened, so the hero starts out in Finnish and does not have to
    // switch.
    f.disk.store.setPreferredLanguageCode(u"fi"_s);
    f.open();
    WelcomeStep& page = *f.view().welcomeStep();
    WelcomeHero& hero = *page.hero();
    QCOMPARE(hero.period(), 7.0);
    QCOMPARE(hero.characters().join(QString()), u"Tamso on valmis seuraavaan ideaani."_s);
    QVERIFY(hero.isAnimating());
    // Hero, figures, the three rows and the note, top to bottom, all on the page.
    QVERIFY(page.proofRow()->geometry().top() > hero.mapTo(&page, QPoint(0, hero.height())).y());
    QVERIFY(page.valueCard()->geometry().top() >= page.proofRow()->geometry().bottom());
    QVERIFY(page.footnoteText()->mapTo(&page, QPoint(0, 0)).y() >= page.valueCard()->geometry().bottom());
    // Every line of the rows and the note shows: where they take more lines
    // than the page has room for, the page scrolls rather than squeezing them.
    QList<TamsoLabel*> texts = page.valueCard()->findChildren<TamsoLabel*>();
    // The count keeps the loop below honest: over an empty list it would pass without checking a
    // text.
    QCOMPARE(texts.size(), 3);
    texts.append(page.footnoteText());
    for (TamsoLabel* text : texts)
        QVERIFY2(text->height() >= text->heightForWidth(text->width()), qPrintable(text->text()));
    // Just the beginning is compared, so the rest of the note may be reworded without touching
    // this test.
    QVERIFY(page.footnoteText()->text().startsWith(u"One benchmarked alternative reaches 1.21% WER"_s));
    // With the bundled faces the page fits its window: no scroll bar from the start, no note cut at its edge.
    const auto* scroll = page.findChild<QScrollArea*>();
    QVERIFY(scroll);
    // A maximum of 0 means there is nothing to scroll: the content is no taller than the viewport.
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    // The note is measured against the viewport, the part of the scroll area that is actually
    // seen, so a note placed below its edge would be noticed.
    const QRect note(page.footnoteText()->mapTo(scroll->viewport(), QPoint(0, 0)), page.footnoteText()->size());
    QVERIFY(scroll->viewport()->rect().contains(note));

    // The language chosen elsewhere shows at once; leaving the page stops the frames.
    f.disk.store.setPreferredLanguageCode(QString());
    // Compared without a settle() after the change, so the hero has to take the new language while
    // the setter runs.
    QCOMPARE(hero.characters().join(QString()), u"Tamso is ready for my next idea."_s);
    f.view().goOn();
    f.settle();
    QVERIFY(!hero.isAnimating());
    f.view().goBack();
    f.settle();
    // The same hero object is used before and after, so going back has to start its frames again
    // on the existing page.
    QVERIFY(hero.isAnimating());
}

// `secret` names the keyring entry to fill, not its content, and an empty name stands for an empty
// keyring. The form follows from which entry exists and whether an e-mail is stored.
void TestOnboardingPages::accountForms_data()
{
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("email");
    QTest::addColumn<AccountStep::Form>("form");

    QTest::newRow("signed in") << KeychainAccount::endpointToken << u"ann@x.io"_s << AccountStep::Form::Linked;
    QTest::newRow("a token without an e-mail")
        << KeychainAccount::endpointToken << QString() << AccountStep::Form::PrivateAccess;
    // The other keyring entry leads to the same form as a token without an e-mail: access exists,
    // but there is no account to name.
    QTest::newRow("the vendor's key") << KeychainAccount::sonioxMasterKey << QString()
                                      << AccountStep::Form::PrivateAccess;
    QTest::newRow("neither") << QString() << QString() << AccountStep::Form::Invitation;
}

void TestOnboardingPages::accountForms()
{
    QFETCH(QString, secret);
    QFETCH(QString, email);
    QFETCH(AccountStep::Form, form);

    QMap<QString, QByteArray> secrets;
    // Empty columns are left out altogether, so the stores see a missing entry and not an empty
    // one.
    if (!secret.isEmpty())
        secrets.insert(secret, "vdk_secret");
    QJsonObject defaults;
    if (!email.isEmpty())
        defaults.insert(TamsoAccountStore::emailKey, email);
    OnboardingFixture f(secrets, defaults);
    // The keyring is looked up asynchronously. Without this wait the page could be compared before
    // the settings know which credentials exist.
    QVERIFY(f.waitForKeychain());
    f.open();
    f.goTo(2);
    AccountStep& page = *f.view().accountStep();
    QCOMPARE(page.form(), form);
    // Goes through all three forms, so a second form left visible beside the right one is caught
    // too.
    for (auto shown : {AccountStep::Form::Linked, AccountStep::Form::PrivateAccess, AccountStep::Form::Invitation})
        QCOMPARE(page.formWidget(shown)->isVisible(), shown == form);

    // There is no default branch, so a compiler that warns about unhandled enum values points here
    // when a form is added.
    switch (form) {
    case AccountStep::Form::Linked:
        QCOMPARE(page.emailLabel()->text(), email);
        QCOMPARE(textColour(page.linkedNote()), TamsoPalette::forest());
        QCOMPARE(page.linkedNote()->text(),
                 u"Near-unlimited dictation, meeting notes and Tamso Appointments sync are on for this computer."_s);
        break;
    case AccountStep::Form::PrivateAccess:
        QCOMPARE(page.privateAccessText()->text(), u"This computer already has private Tamso access."_s);
        break;
    case AccountStep::Form::Invitation:
        QCOMPARE(page.connectButton()->text(), u"Connect Tamso account"_s);
        QVERIFY(page.connectButton()->isEnabled());
        QVERIFY(!page.messageLabel()->isVisible());
        break;
    }
    // No way to connect from the two forms that need none.
    QCOMPARE(page.connectButton()->isVisible(), form == AccountStep::Form::Invitation);
    QCOMPARE(page.createAccountButton()->isVisible(), form == AccountStep::Form::Invitation);
    // Linking is optional.
    QVERIFY(f.view().footer()->primaryButton()->isEnabled());
}

// `outcome` is the test's own word for what happens after "Connect" is pressed. The colour tells
// the cases apart: progress and cancelling are shown in the same muted tone, and just a failure
// turns crimson.
void TestOnboardingPages::accountConnectAndMessages_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("busy, informing") << u"busy"_s << u"Opening Tamso…"_s << TamsoPalette::alpha56();
    QTest::newRow("cancelled") << u"cancel"_s << u"Connection cancelled."_s << TamsoPalette::alpha56();
    QTest::newRow("failed") << u"fail"_s << u"Tamso account connection did not complete."_s << TamsoPalette::crimson();
}

void TestOnboardingPages::accountConnectAndMessages()
{
    QFETCH(QString, outcome);
    QFETCH(QString, message);
    QFETCH(QColor, colour);

    OnboardingFixture f;
    QVERIFY(f.waitForKeychain());
    f.open();
    f.goTo(2);
    AccountStep& page = *f.view().accountStep();
    QWidget& invitation = *page.formWidget(AccountStep::Form::Invitation);
    // The form's wanted height before it has a message. The size hint is used because the actual
    // height can stay the same when the layout has room to spare.
    const int messageFree = invitation.sizeHint().height();
    QTest::mouseClick(page.connectButton(), Qt::LeftButton);
    f.settle();
    if (outcome == u"busy"_s) {
        QCOMPARE(page.connectButton()->text(), u"Connecting…"_s);
        // A second sign-in cannot be started while one is under way, but creating an account stays
        // possible.
        QVERIFY(!page.connectButton()->isEnabled());
        QVERIFY(page.createAccountButton()->isEnabled());
        QTest::mouseClick(page.createAccountButton(), Qt::LeftButton);
        // The first page was opened by "Connect" and the second by "Create account", so the last
        // one has to be the sign-up page.
        QCOMPARE(f.browser.openedPages.size(), 2);
        QVERIFY(f.browser.openedPages.last().path().endsWith(u"/signup"_s));
    } else if (outcome == u"cancel"_s) {
        f.browser.userCancels();
    } else {
        // The reason given here does not reach the user: the message expected for this outcome is
        // a general sentence without it.
        f.browser.fail(u"denied"_s);
    }
    f.settle();

    QVERIFY(page.messageLabel()->isVisible());
    QCOMPARE(page.messageLabel()->text(), message);
    QCOMPARE(textColour(page.messageLabel()), colour);
    // After cancelling or failing the button works again, so the user can retry without leaving
    // the page.
    QCOMPARE(page.connectButton()->isEnabled(), outcome != u"busy"_s);
    // The message adds height to the form. Were it drawn into space already reserved, the two
    // hints would be equal.
    QVERIFY(invitation.sizeHint().height() > messageFree);
    QVERIFY(page.messageLabel()->mapTo(&page, QPoint(0, 0)).y()
            > page.connectButton()->mapTo(&page, QPoint(0, page.connectButton()->height())).y());
}

void TestOnboardingPages::aSignInCompletingWhileShownLinks()
{
    OnboardingFixture f;
    QVERIFY(f.waitForKeychain());
    f.open();
    f.goTo(2);
    AccountStep& page = *f.view().accountStep();
    QCOMPARE(page.form(), AccountStep::Form::Invitation);
    page.connectButton()->click();
    f.settle();
    // The e-mail comes from outside: shown as typed, never as markup.
    const QString email = u"<i>a</i>@b.c"_s;
    // Encoding turns the address into %3Ci%3Ea%3C%2Fi%3E%40b.c, so its brackets and slash survive
    // the trip through the URL and come out again as typed.
    f.browser.deliverCallback(signInCallback(QString::fromLatin1(QUrl::toPercentEncoding(email))));
    // Completing the sign-in takes real time, which settle() does not provide, so the wait runs
    // the event loop for up to five seconds.
    QVERIFY(QTest::qWaitFor([&] { return f.account.isSignedIn(); }, 5000));
    f.settle();
    QCOMPARE(page.form(), AccountStep::Form::Linked);
    QVERIFY(page.formWidget(AccountStep::Form::Linked)->isVisible());
    QCOMPARE(page.emailLabel()->text(), email);
    // text() returns the same string whether or not the label renders markup, so the format has to
    // be checked as well.
    QCOMPARE(page.emailLabel()->textFormat(), Qt::PlainText);
}

void TestOnboardingPages::meetingsSample()
{
    OnboardingFixture f;
    f.open();
    MeetingPromptModel& model = f.view().promptModel();
    // The page's sample has a model of its own. If it shared the controller's, visiting this page
    // would replace a real prompt.
    QVERIFY(&model != &f.prompts->model());
    QVERIFY(!model.isShowing());
    f.goTo(4);
    MeetingsStep& page = *f.view().meetingsStep();
    QVERIFY(model.spec().has_value());
    const MeetingPromptSpec& spec = *model.spec();
    QCOMPARE(spec.title, u"A call started in Zoom"_s);
    QCOMPARE(spec.detail, u"Record this meeting? Tamso listens on this computer and separates the speakers - it does "
                          u"not join the call."_s);
    QCOMPARE(spec.primary, u"Record meeting"_s);
    QCOMPARE(spec.secondary, std::optional(u"Not now"_s));
    // Without a timeout the sample stays up for as long as the page is shown.
    QVERIFY(!spec.timeout.has_value());
    QVERIFY(spec.onPrimary && !spec.onSecondary && !spec.onTimeout);
    QVERIFY(model.isShowing());
    // settle() runs what is due without moving virtual time, so the start of the reveal equals the
    // present moment exactly.
    QCOMPARE(model.revealStart(), f.clock.now());

    // The card with its shadow's whole reach around it, so that no edge cuts
    // the shadow, centred on the page, and built up after its reveal.
    MeetingPromptView& card = *page.promptView();
    QVERIFY(card.height() >= 168);
    QCOMPARE(card.size(), MeetingPromptView::sizeWithWholeShadow(spec));
    const int left = card.mapTo(&page, QPoint(0, 0)).x();
    // Compares the space on the left with that on the right. An odd remainder cannot be halved: a
    // page of 680 with a card of 401 leaves 279, split into 139 and 140, hence the tolerance of 1.
    QVERIFY(qAbs(left - (page.width() - card.width() - left)) <= 1);
    // Long enough for the reveal to finish, so the card is measured in its final state.
    f.advance(1500ms);
    QCOMPARE(card.reveal(), 1.0);
    QVERIFY(card.primaryButton().isVisible());
    const QRect drawn = card.drawnRegion().boundingRect();
    const QMarginsF reach = SoftShadow::reach(MeetingPromptView::shadow.radius, MeetingPromptView::shadow.offset);
    // A widget's painting is clipped to its own rectangle. The drawn card, grown on each side by
    // how far its shadow reaches, therefore has to fit inside the widget.
    QVERIFY(QRectF(card.rect()).contains(QRectF(drawn).marginsAdded(reach)));
    // The shared prompt was never asked to show anything.
    QVERIFY(!f.prompts->spec().has_value());
    QVERIFY(!f.promptDesk.window);

    // Each return to the page reveals it again.
    f.view().goBack();
    // By the return the first reveal lies at least 3.5 seconds back, so a start time kept from the
    // first visit would fail the comparison below.
    f.advance(2000ms);
    f.view().goOn();
    f.settle();
    QCOMPARE(model.revealStart(), f.clock.now());
    QVERIFY(model.isShowing());
}

void TestOnboardingPages::sampleButtonsAnswerNothing()
{
    OnboardingFixture f;
    f.open();
    // A real prompt is open meanwhile, on the shared controller.
    int answered = 0;
    // Both answers raise the same counter, so a value of 0 later rules out either one.
    f.prompts->show(MeetingPromptSpec {
        .title = u"Is the meeting over?"_s,
        .detail = QString(),
        .primary = u"Stop and review"_s,
        .secondary = u"Keep recording"_s,
        .timeout = std::nullopt,
        .onPrimary = [&] { ++answered; },
        .onSecondary = [&] { ++answered; },
        .onTimeout = {},
    });
    f.goTo(4);
    f.advance(1500ms);
    MeetingsStep& page = *f.view().meetingsStep();
    MeetingPromptView& card = *page.promptView();
    // The mouse passes through the card. The two clicks after this go through the window for that
    // reason: sent straight to the buttons, they would bypass this attribute.
    QVERIFY(card.testAttribute(Qt::WA_TransparentForMouseEvents));
    clickThroughTheWindow(card.primaryButton(), f.window());
    clickThroughTheWindow(card.secondaryButton(), f.window());
    f.settle();
    QCOMPARE(answered, 0);

    // Assistive tools pass over the sample: no button of it to find or press. A press that reaches its buttons
    // all the same answers nothing.
    QAccessibleInterface* sample = QAccessible::queryAccessibleInterface(&card);
    QVERIFY(sample);
    QVERIFY(sample->state().invisible);
    // The card lists no children to assistive tools, so they cannot reach the buttons by walking
    // down from it.
    QCOMPARE(sample->childCount(), 0);
    // The buttons are also asked for directly, as a tool might when it is told about a widget and
    // does not find it through its parent. They have no name to read out and offer no action to
    // carry out.
    for (QWidget* button : std::initializer_list<QWidget*> {&card.primaryButton(), &card.secondaryButton()}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY(accessible);
        QVERIFY(accessible->text(QAccessible::Name).isEmpty());
        QVERIFY(!accessible->actionInterface());
    }
    // click() ignores both the mouse attribute and accessibility, so this tests the last barrier:
    // what the sample's own answers do.
    card.primaryButton().click();
    card.secondaryButton().click();
    f.settle();
    QCOMPARE(answered, 0);
    // The real prompt is still waiting for its answer, and the sample has not closed itself
    // either.
    QVERIFY(f.prompts->openPrompt().has_value());
    QCOMPARE(f.view().promptModel().spec()->title, u"A call started in Zoom"_s);
}

void TestOnboardingPages::meetingSwitches()
{
    OnboardingFixture f;
    QVERIFY(f.waitForKeychain());
    f.open();
    f.goTo(4);
    MeetingsStep& page = *f.view().meetingsStep();
    // The values a fresh installation starts with: detection and appointments on, screen recording
    // off. The presses below are judged against them.
    QVERIFY(page.autoDetectRow()->isOn());
    QVERIFY(!page.recordScreenRow()->isOn());
    QVERIFY(page.appointmentsRow()->isOn());
    QCOMPARE(page.recordScreenRow()->detail(),
             std::optional(u"A video with the meeting's audio in Videos › Tamso Rorev. Off by default; the transcript "
                           u"and notes are kept either way."_s));
    QCOMPARE(page.notesText()->text(),
             u"Meeting notes are written by Tamso's model from the transcript, in the meeting's own language. "
             u"Everything else stays on this computer until you send it."_s);
    // Each switch row is as high as its title and detail need, as in the settings window, and the page fits
    // its window with them.
    for (const TamsoToggleRow* row : {page.autoDetectRow(), page.recordScreenRow(), page.appointmentsRow()}) {
        for (const TamsoLabel* text : row->findChildren<TamsoLabel*>()) {
            // A row that is too low would cut the last line of a wrapped detail. The height needed
            // is worked out for the width the label really has.
            QVERIFY2(text->height() >= text->heightForWidth(text->width()), qPrintable(text->text()));
            QVERIFY2(row->rect().contains(text->geometry()), qPrintable(text->text()));
        }
    }
    const QRect notes(page.notesText()->mapTo(&page, QPoint(0, 0)), page.notesText()->size());
    // The whole note lies on the page, so nothing at its end is lost below the edge.
    QVERIFY(page.rect().contains(notes));
    QVERIFY(notes.height() >= page.notesText()->heightForWidth(notes.width()));

    // Signed out: the appointments switch shows its value and cannot change it.
    QVERIFY(!page.appointmentsRow()->isEnabled());
    QCOMPARE(page.appointmentsRow()->detail(),
             std::optional(u"Link your Tamso account to have booked meetings offered automatically."_s));
    // A disabled switch ignores the click. The stored value is checked afterwards, since the row
    // alone could look unchanged while the setting was altered.
    QTest::mouseClick(page.appointmentsRow()->findChild<TamsoSwitch*>(), Qt::LeftButton);
    f.settle();
    QVERIFY(f.disk.store.meetingsCalendarSync());

    QTest::mouseClick(page.recordScreenRow()->findChild<TamsoSwitch*>(), Qt::LeftButton);
    f.settle();
    QVERIFY(f.disk.store.meetingsRecordScreen());
    QVERIFY(page.recordScreenRow()->isOn());
    // One press is followed through three places: the store, the row that shows it and the file on
    // disk.
    QCOMPARE(storedDefaults(f).value(u"meetings.recordScreen"_s), QJsonValue(true));
    QTest::mouseClick(page.autoDetectRow()->findChild<TamsoSwitch*>(), Qt::LeftButton);
    f.settle();
    QCOMPARE(storedDefaults(f).value(u"meetings.autoDetect"_s), QJsonValue(false));

    // Linked on the account page: the switch works and tells when meetings are offered.
    f.account.connect();
    // The sign-in is completed through the account store while the meetings page stays open, so
    // the row has to notice the change without being opened anew.
    f.browser.deliverCallback(signInCallback(u"ann@x.io"_s));
    QVERIFY(QTest::qWaitFor([&] { return f.account.isSignedIn(); }, 5000));
    f.settle();
    QVERIFY(page.appointmentsRow()->isEnabled());
    QCOMPARE(page.appointmentsRow()->detail(),
             std::optional(u"Meetings booked in Tamso are offered for recording two minutes before they start."_s));
    // The same press that did nothing while signed out now turns the setting from on to off.
    QTest::mouseClick(page.appointmentsRow()->findChild<TamsoSwitch*>(), Qt::LeftButton);
    f.settle();
    QVERIFY(!f.disk.store.meetingsCalendarSync());
    QCOMPARE(storedDefaults(f).value(u"meetings.calendarSync"_s), QJsonValue(false));
}

// As the class is declared in a source file, its generated .moc has to be included at the end,
// after the declaration it refers to.
TAMSO_TEST_MAIN(TestOnboardingPages)
#include "TestOnboardingPages.moc"

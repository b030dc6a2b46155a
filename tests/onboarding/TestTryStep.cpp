// The try-out page offscreen, on the onboarding window over the settings on
// disk and the dictation controller on the shared fakes, in virtual time: the
// demo sentences, the readiness rules with the notice and the button they
// give, what the button does for each dictation, the language button and its
// picker, and texts from outside shown as typed.
#include "OnboardingFixture.h"
#include "TestMain.h"
#include "WidgetTesting.h"
#include "design/FontRegistrar.h"
#include "design/GridFrame.h"
#include "design/TamsoButton.h"
#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "onboarding/DemoSentence.h"
#include "onboarding/LanguageButton.h"
#include "onboarding/NoticeRow.h"
#include "onboarding/OnboardingFooter.h"
#include "onboarding/TryStep.h"
#include "pickers/LanguagePicker.h"
#include "pickers/PickerList.h"
#include "pickers/PickerRowDelegate.h"

#include <QAccessible>
#include <QLabel>
#include <QScreen>
#include <QStandardItemModel>
#include <QTest>

using namespace std::chrono_literals;

// These two types are columns in readiness_data(), where addColumn() and QFETCH find them through
// their metatypes. The macro has to stand at global scope, so it comes before the unnamed
// namespace.
Q_DECLARE_METATYPE(DictationStatus)
Q_DECLARE_METATYPE(std::optional<TryStep::Notice>)

namespace {

// Besides being the sentence for the automatic choice, this is the fallback for a code that has no
// sentence of its own.
const QString english = u"Tamso is ready for my next idea."_s;
const QString norwegian = u"Tamso er klar for min neste idé."_s;

// Counts the log lines that begin with "mint". button() takes the count before and after its
// click, so mints from the setup do not disturb the result.
qsizetype mints(const QStringList& log)
{
    return std::count_if(log.begin(), log.end(), [](const QString& line) { return line.startsWith(u"mint"_s); });
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot such as button() once for each
// row of button_data(). The first two table tests call static functions and need no window. The
// others each build their own OnboardingFixture, open the window, go to page 3 and only then take
// the TryStep from the view, so no state passes from one test to the next.
class TestTryStep : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sentences_data();
    void sentences();
    void readiness_data();
    void readiness();
    void pageFollowsTheStores();
    void button_data();
    void button();
    void aTryOutCanBeStoppedWhenItsMintUsedTheFreeTest();
    void tryOutOnThePage();
    void aLongDictationShowsItsNewestWords();
    void languageButtonAndPicker();
    void outsideTextsArePlain();
};

// Runs once, before the other slots. The fonts have to be there before a label is measured: the
// checks on the cut transcript and on the width of the markup depend on real text widths.
void TestTryStep::initTestCase()
{
    FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR));
}

// The codes cover three rules: case does not matter (NB and nb agree), two codes may share a
// sentence (nb and no), and a code without an entry gives the English one.
void TestTryStep::sentences_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("automatic") << QString() << english;
    QTest::newRow("a language without a sentence") << u"ja"_s << english;
    // A regional code is not shortened to its language: "PT" has a Portuguese sentence, yet
    // "pt-BR" gets the English one.
    QTest::newRow("a regional code") << u"pt-BR"_s << english;
    QTest::newRow("NB") << u"NB"_s << norwegian;
    QTest::newRow("nb") << u"nb"_s << norwegian;
    QTest::newRow("no") << u"no"_s << norwegian;
    QTest::newRow("PT, with its article") << u"PT"_s << u"A Tamso está pronta para a minha próxima ideia."_s;
    QTest::newRow("DA") << u"DA"_s << u"Tamso er klar til min næste idé."_s;
    QTest::newRow("is") << u"is"_s << u"Tamso er tilbúið fyrir næstu hugmynd mína."_s;
}

void TestTryStep::sentences()
{
    QFETCH(QString, code);
    QFETCH(QString, sentence);
    QCOMPARE(DemoSentence::lookup(code), sentence);
    // The count is fixed, so adding or dropping a sentence means changing this number as well.
    QCOMPARE(DemoSentence::sentences().size(), 15);
    // Upper-case codes are found although the keys must all be lower-case, so case is settled at
    // lookup. A key with a capital letter in it would break that agreement and fails here.
    for (auto entry = DemoSentence::sentences().cbegin(); entry != DemoSentence::sentences().cend(); ++entry)
        QCOMPARE(entry.key(), entry.key().toLower());
}

// The rows fix an order for the notice: a failure's own text comes first, then the reason why the
// connection is not ready, then the "working" text once a dictation has ended with a transcript.
// The button follows a simpler rule here: enabled when the connection is ready or a transcript
// exists. Values are streamed in the order of the addColumn() calls, so a new column needs a value
// at the same place in each row.
void TestTryStep::readiness_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("masterKey");
    QTest::addColumn<bool>("endpointToken");
    QTest::addColumn<bool>("endpoint");
    QTest::addColumn<bool>("trialUsed");
    QTest::addColumn<DictationStatus>("status");
    QTest::addColumn<QString>("transcript");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<std::optional<TryStep::Notice>>("notice");
    QTest::addColumn<bool>("enabled");

    const DictationStatus idle;
    const DictationStatus listening(DictationStatus::Listening);
    const std::optional<TryStep::Notice> none;
    // The last value is what the page's notice row gives back from isChecked(): false here, true
    // for the "working" notice below.
    const TryStep::Notice freeTestUsed {
        u"Your free test has been used. Go back one step and link a free Tamso account to keep going."_s,
        TamsoPalette::honeyInk(), false};
    const TryStep::Notice notConfigured {u"Speech access has not been configured for this build."_s,
                                         TamsoPalette::honeyInk(), false};
    const TryStep::Notice working {u"Your microphone and live transcription are working."_s, TamsoPalette::forest(),
                                   true};

    QTest::newRow("the free test, unused")
        << false << false << false << true << false << idle << QString() << true << none << true;
    QTest::newRow("the free test, used") << false << false << false << true << true << idle << QString() << false
                                         << std::optional(freeTestUsed) << false;
    // The used free test does not matter here: a token together with an endpoint is access enough.
    QTest::newRow("an account token for the endpoint")
        << false << false << true << true << true << idle << QString() << true << none << true;
    // Compare the row "a token but no endpoint, not signed in": there too the endpoint is missing,
    // and being signed in is what makes this one ready.
    QTest::newRow("signed in, no endpoint")
        << true << false << true << false << true << idle << QString() << true << none << true;
    QTest::newRow("the vendor's key") << false << true << false << false << true << idle << QString() << true << none
                                      << true;
    // The free test is still unused, but it needs the endpoint as much as the token does. The
    // notice therefore speaks of the configuration and not of the free test.
    QTest::newRow("a token but no endpoint, not signed in")
        << false << false << true << false << false << idle << QString() << false << std::optional(notConfigured)
        << false;
    QTest::newRow("nothing configured") << false << false << false << false << false << idle << QString() << false
                                        << std::optional(notConfigured) << false;
    // A failure with an empty text has nothing to show, so the notice falls through to the next
    // rule instead of giving an empty row.
    QTest::newRow("failed without a text: the readiness notice")
        << false << false << false << true << true << DictationStatus::failed(QString()) << QString() << false
        << std::optional(freeTestUsed) << false;
    // The connection is still ready after the failure, so the button stays enabled for another
    // attempt.
    QTest::newRow("failed: its text") << false << false << false << true << false
                                      << DictationStatus::failed(u"No audio"_s) << QString() << true
                                      << std::optional(TryStep::Notice {u"No audio"_s, TamsoPalette::crimson(), false})
                                      << true;
    QTest::newRow("worked") << false << false << false << true << false << idle << u"hi"_s << true
                            << std::optional(working) << true;
    QTest::newRow("still listening: no notice yet")
        << false << false << false << true << false << listening << u"hi"_s << true << none << true;
    // Not ready wins over "working", so the user learns what to do next. The button is enabled all
    // the same, because the transcript is not empty.
    QTest::newRow("worked with the free test: the free-test notice")
        << false << false << false << true << true << idle << u"hi"_s << false << std::optional(freeTestUsed) << true;
}

// notice() and buttonEnabled() take all they need as arguments, so each combination is checked
// without a page, a store or a controller. The case of a running try-out, where the last argument
// would be true, is left to the tests that click the button.
void TestTryStep::readiness()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, masterKey);
    QFETCH(bool, endpointToken);
    QFETCH(bool, endpoint);
    QFETCH(bool, trialUsed);
    QFETCH(DictationStatus, status);
    QFETCH(QString, transcript);
    QFETCH(bool, ready);
    QFETCH(std::optional<TryStep::Notice>, notice);
    QFETCH(bool, enabled);

    // The endpoint is a text and not a flag: an empty one means that there is none.
    const SpeechAccessReadiness readiness {
        .signedIn = signedIn,
        .hasMasterKey = masterKey,
        .hasEndpointToken = endpointToken,
        .firstTrialUsed = trialUsed,
        .tokenEndpoint = endpoint ? u"https://tokens.test/mint"_s : QString(),
    };
    QCOMPARE(readiness.connectionReady(), ready);
    QCOMPARE(TryStep::notice(status, readiness, transcript), notice);
    // Not the try-out: the shortcut's dictation, or none.
    QCOMPARE(TryStep::buttonEnabled(status, readiness, transcript, false), enabled);
}

// The page reads the settings and the account afresh at each change.
void TestTryStep::pageFollowsTheStores()
{
    OnboardingFixture f;
    // The keychain's answer comes through the event loop. Waiting for it first keeps the checks
    // below from depending on when it arrives.
    QVERIFY(f.waitForKeychain());
    f.open();
    f.goTo(3);
    TryStep& page = *f.view().tryStep();
    QVERIFY(!page.connectionReady());
    QVERIFY(!page.tryButton()->isEnabled());
    // noticeRow() is null while there is nothing to say, as the checks further down show. Test the
    // pointer before using it, and ask the page again after each change instead of keeping it.
    QVERIFY(page.noticeRow() && page.noticeRow()->isVisible());
    QCOMPARE(page.noticeRow()->text(), u"Speech access has not been configured for this build."_s);
    QCOMPARE(page.noticeRow()->tint(), TamsoPalette::honeyInk());
    QVERIFY(!page.noticeRow()->isChecked());

    // The endpoint alone makes the page ready through the unused free test. That is not continuing
    // access, which stays false until an account token is there.
    f.disk.store.setTokenEndpoint(u"https://tokens.test/mint"_s);
    // The store has changed, but the page is compared only after settle() has let the change reach
    // it.
    f.settle();
    QVERIFY(page.connectionReady());
    QVERIFY(!page.hasContinuingAccess());
    QVERIFY(page.tryButton()->isEnabled());
    QVERIFY(!page.noticeRow());

    // The endpoint is still set. With the free test gone and no token, it is no longer enough.
    f.disk.store.setFirstTrialUsed(true);
    f.settle();
    QVERIFY(!page.tryButton()->isEnabled());
    QCOMPARE(page.noticeRow()->text(),
             u"Your free test has been used. Go back one step and link a free Tamso account to keep going."_s);

    // Linking on the account page makes it ready again.
    f.disk.defaults.set(TamsoAccountStore::emailKey, u"ann@x.io"_s);
    // The order matters: first the account's email, then a checked keychain, then the token.
    // Saving is followed by a second wait, of up to five seconds, because the token may be
    // reported only after the event loop has run.
    QVERIFY(QTest::qWaitFor([&] { return f.disk.store.keychainChecked(); }));
    f.disk.store.saveEndpointToken(u"account-token"_s);
    QVERIFY(QTest::qWaitFor([&] { return f.disk.store.hasEndpointToken(); }, 5000));
    f.settle();
    // The free test is still marked as used, so this readiness comes from the token and the
    // endpoint together.
    QVERIFY(page.hasContinuingAccess());
    QVERIFY(page.tryButton()->isEnabled());
    QVERIFY(!page.noticeRow());
}

// The texts in "before" and "after" steer the branches in button() and have to match them letter
// for letter. An "after" that matches no branch lands in the last one, which expects that nothing
// happened.
void TestTryStep::button_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("after");

    QTest::newRow("idle: starts the try-out") << u"idle"_s << true << true << u"Start speaking"_s << u"try-out"_s;
    QTest::newRow("the try-out listening: stops it") << u"try-out"_s << true << true << u"Stop test"_s << u"stopped"_s;
    // The button looks the same as during a try-out, but a click on it must not end a dictation
    // that the page did not start.
    QTest::newRow("the shortcut's dictation: left alone")
        << u"shortcut"_s << true << true << u"Stop test"_s << u"shortcut"_s;
    // The page cannot promise access here, but the earlier transcript keeps the button enabled.
    // The click then asks for a credential, and the answer to that settles it.
    QTest::newRow("not ready, a transcript: the credential decides")
        << u"transcript"_s << false << true << u"Start speaking"_s << u"try-out"_s;
    QTest::newRow("not ready, no transcript") << u"idle"_s << false << false << u"Start speaking"_s << u"idle"_s;
}

// Brings the controller into the state named by "before", sets readiness through the free-test
// flag, checks how the button looks, clicks it once and checks the state named by "after".
void TestTryStep::button()
{
    QFETCH(QString, before);
    QFETCH(bool, ready);
    QFETCH(bool, enabled);
    QFETCH(QString, label);
    QFETCH(QString, after);

    OnboardingFixture f;
    f.disk.store.setTokenEndpoint(u"https://tokens.test/mint"_s);
    f.open();
    f.goTo(3);
    TryStep& page = *f.view().tryStep();
    if (before == u"try-out"_s || before == u"transcript"_s) {
        f.startDictation(true);
        // The two parts of a report are joined for the transcript: "Hello" and " wor" show as
        // "Hello wor".
        f.pipeline.client().report(u"Hello"_s, u" wor"_s);
        f.run();
        QCOMPARE(f.controller.trialTranscript(), u"Hello wor"_s);
        if (before == u"transcript"_s) {
            // Pressing during the try-out stops it. The status goes back to idle while the
            // transcript stays, which is the state this row needs.
            page.pressTryButton();
            f.advance(100ms);
            QCOMPARE(f.controller.status(), DictationStatus());
            QCOMPARE(f.controller.trialTranscript(), u"Hello wor"_s);
        }
    } else if (before == u"shortcut"_s) {
        f.startListening();
    }
    // With an endpoint and no token, the free-test flag alone decides readiness. It is set only
    // now, so that the setup's dictation could still start with the free test unused.
    f.disk.store.setFirstTrialUsed(!ready);
    f.settle();
    QCOMPARE(page.tryButton()->isEnabled(), enabled);
    QCOMPARE(page.tryButton()->text(), label);
    QCOMPARE(page.listeningLabel()->isVisible(), label == u"Stop test"_s);
    // Taken after the setup, whose own dictation may already have added mint lines to the log.
    const qsizetype mintsBefore = mints(f.log);

    // A real click and not pressTryButton(): a disabled button ignores it, and the row "not ready,
    // no transcript" relies on that.
    QTest::mouseClick(page.tryButton(), Qt::LeftButton);
    f.advance(100ms);
    if (after == u"try-out"_s) {
        // Started; without readiness the credential's own answer decides.
        QCOMPARE(mints(f.log), mintsBefore + 1);
        QVERIFY(f.controller.isOnboardingTrial());
        QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Listening));
        // A new try-out starts empty. In the "transcript" row, "Hello wor" from the earlier one
        // must be gone.
        QVERIFY(f.controller.trialTranscript().isEmpty());
        QCOMPARE(page.tryButton()->text(), u"Stop test"_s);
        // While the try-out listens, the footer's main button is blocked.
        QVERIFY(!f.view().footer()->primaryButton()->isEnabled());
    } else if (after == u"stopped"_s) {
        QVERIFY(!f.controller.status().isActive());
        QVERIFY(!f.controller.isOnboardingTrial());
        // Stopping delivers the unfinished part too: the clipboard gets "Hello wor", not just
        // "Hello".
        QCOMPARE(f.clipboard.text(), u"Hello wor"_s);
        QCOMPARE(page.tryButton()->text(), u"Start speaking"_s);
    } else if (after == u"shortcut"_s) {
        // Still listening after the click, so the shortcut's dictation was neither stopped nor
        // turned into a try-out.
        QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Listening));
        QVERIFY(!f.controller.isOnboardingTrial());
    } else {
        QCOMPARE(mints(f.log), mintsBefore);
        QCOMPARE(f.controller.status(), DictationStatus());
    }
}

// With no account token, the try-out's own credential uses up the free test
// before any word arrives: the page must still let the user stop it.
void TestTryStep::aTryOutCanBeStoppedWhenItsMintUsedTheFreeTest()
{
    OnboardingFixture f;
    f.disk.store.setTokenEndpoint(u"https://tokens.test/mint"_s);
    f.open();
    f.goTo(3);
    TryStep& page = *f.view().tryStep();
    // Holding the mint opens a gap between the click and the credential. The free test is marked
    // as used inside that gap, so the dictation begins listening when the page is already not
    // ready.
    f.pipeline.mintStep.held = true;
    QTest::mouseClick(page.tryButton(), Qt::LeftButton);
    f.run();
    QVERIFY(f.pipeline.mintStep.isWaiting());
    f.disk.store.setFirstTrialUsed(true);
    f.pipeline.mintStep.release();
    f.run();
    QCOMPARE(f.controller.status(), DictationStatus(DictationStatus::Listening));
    QVERIFY(f.controller.trialTranscript().isEmpty());
    QVERIFY(!page.connectionReady());

    // Neither a ready connection nor a transcript speaks for the button here. It is enabled only
    // because the running dictation is the page's own try-out.
    QVERIFY(page.tryButton()->isEnabled());
    QCOMPARE(page.tryButton()->text(), u"Stop test"_s);
    QTest::mouseClick(page.tryButton(), Qt::LeftButton);
    f.advance(100ms);
    QVERIFY(!f.controller.status().isActive());
    QVERIFY(!f.controller.isOnboardingTrial());
    // Nothing was heard: the failure's text, and the user can go on.
    QCOMPARE(f.controller.status(), DictationStatus::failed(u"No audio"_s));
    // The free test is used as well, but the failure's text comes first.
    QCOMPARE(page.noticeRow()->text(), u"No audio"_s);
    QCOMPARE(page.noticeRow()->tint(), TamsoPalette::crimson());
    // The try-out is over, nothing was heard and the free test is gone, so there is nothing left
    // to start. The footer's button is the way forward and has to be enabled.
    QVERIFY(!page.tryButton()->isEnabled());
    QVERIFY(f.view().footer()->primaryButton()->isEnabled());
}

// One whole try-out as the user sees it: placeholder, live words, stop, result, and the way back
// to the page.
void TestTryStep::tryOutOnThePage()
{
    OnboardingFixture f;
    f.disk.store.setTokenEndpoint(u"https://tokens.test/mint"_s);
    f.open();
    f.goTo(3);
    TryStep& page = *f.view().tryStep();
    QCOMPARE(page.transcriptLabel()->text(), u"Your live transcript appears here…"_s);
    // The placeholder is drawn in a fainter colour than spoken words, which change to ink below.
    // The text alone would not show which of the two the label holds.
    QCOMPARE(textColour(page.transcriptLabel()), TamsoPalette::alpha32());
    QVERIFY(!page.listeningLabel()->isVisible());
    QVERIFY(page.transcriptLabel()->height() >= TryStep::transcriptMinimumHeight);
    // The button fills the card's width but for the band's padding.
    QCOMPARE(page.tryButton()->width(), page.card()->frameRect().width() - 36);

    QTest::mouseClick(page.tryButton(), Qt::LeftButton);
    f.run();
    QVERIFY(page.listeningLabel()->isVisible());
    f.pipeline.client().report(u"Hello"_s, u" wor"_s);
    f.run();
    QCOMPARE(page.transcriptLabel()->text(), u"Hello wor"_s);
    QCOMPARE(textColour(page.transcriptLabel()), TamsoPalette::ink());
    // A report replaces the one before it. After "Hello" and " wor", this one gives "Hello world
    // again" and not "HelloHello world again".
    f.pipeline.client().report(u"Hello world again"_s, QString());
    f.run();
    // Words have arrived, but the "working" notice waits until the dictation has ended.
    QVERIFY(!page.noticeRow());

    QTest::mouseClick(page.tryButton(), Qt::LeftButton);
    f.advance(100ms);
    QCOMPARE(f.controller.status(), DictationStatus());
    QCOMPARE(page.transcriptLabel()->text(), u"Hello world again"_s);
    QCOMPARE(f.clipboard.text(), u"Hello world again"_s);
    QVERIFY(page.noticeRow());
    QCOMPARE(page.noticeRow()->text(), u"Your microphone and live transcription are working."_s);
    QCOMPARE(page.noticeRow()->tint(), TamsoPalette::forest());
    QVERIFY(page.noticeRow()->isChecked());
    // Below the card, in its gutter.
    QVERIFY(page.noticeRow()->mapTo(&page, QPoint(0, 0)).y() > page.card()->geometry().bottom() - GridFrame::gutter);

    // Leaving the page moves on; the transcript stays until the next start.
    f.view().goOn();
    // Going on and back again must not clear the transcript, which is compared once the page has
    // settled.
    f.view().goBack();
    f.settle();
    QCOMPARE(page.transcriptLabel()->text(), u"Hello world again"_s);
}

// Forty seconds of speech are longer than the band: it keeps its height and
// shows the newest words, whole lines only, and "Stop test" stays on the page.
void TestTryStep::aLongDictationShowsItsNewestWords()
{
    OnboardingFixture f;
    f.disk.store.setTokenEndpoint(u"https://tokens.test/mint"_s);
    f.open();
    f.goTo(3);
    TryStep& page = *f.view().tryStep();
    TamsoLabel& band = *page.transcriptLabel();
    QTest::mouseClick(page.tryButton(), Qt::LeftButton);
    f.run();
    // Measured while the try-out is listening and before any word is there, so that the later
    // comparison shows the effect of the long text alone.
    const int height = band.height();
    QString spoken;
    // Each sentence is 52 or 53 characters long, so with the closing words the text comes to 2123
    // characters. The running numbers make every sentence different, so a wrong piece of the text
    // could not pass for its end.
    for (int sentence = 1; sentence <= 40; ++sentence)
        spoken += u"This is sentence number %1 of a long test dictation. "_s.arg(sentence);
    spoken += u"Newest words"_s;
    f.pipeline.client().report(spoken, QString());
    f.settle();

    // text() keeps the whole transcript and shownText() the part that is drawn. The three checks
    // on the latter belong together: it ends with the newest words, it is shorter than the whole,
    // and it is an unbroken end of it with nothing added, such as an ellipsis.
    QCOMPARE(band.text(), spoken);
    QCOMPARE(band.height(), height);
    QVERIFY(band.shownText().endsWith(u"Newest words"_s));
    QVERIFY(band.shownText().size() < spoken.size());
    QVERIFY(spoken.endsWith(band.shownText()));
    // The button's place is worked out in window coordinates, because a band that grew would push
    // it out of the window while isVisible() still said true.
    const QRect button(page.tryButton()->mapTo(&f.window(), QPoint(0, 0)), page.tryButton()->size());
    QVERIFY(f.window().rect().contains(button));
    QVERIFY(page.tryButton()->isVisible());
    QCOMPARE(page.tryButton()->text(), u"Stop test"_s);
    // Assistive tools read the whole transcript.
    QCOMPARE(QAccessible::queryAccessibleInterface(&band)->text(QAccessible::Name), spoken);
}

void TestTryStep::languageButtonAndPicker()
{
    OnboardingFixture f;
    f.open();
    f.goTo(3);
    TryStep& page = *f.view().tryStep();
    LanguageButton& button = *page.languageButton();
    QCOMPARE(button.text(), u"Automatic"_s);
    QVERIFY(button.countryCode().isEmpty());
    QCOMPARE(button.height(), 34);
    QCOMPARE(page.sentenceLabel()->text(), english);

    // A stored code that matches no language is shown as "Automatic" instead of as a bare code.
    f.disk.store.setPreferredLanguageCode(u"xx"_s);
    f.settle();
    QCOMPARE(button.text(), u"Automatic"_s);

    QTest::mouseClick(&button, Qt::LeftButton);
    f.settle();
    QVERIFY(f.view().showsLanguagePicker());
    LanguagePicker& picker = *page.languagePicker();
    // It opens above the button where the screen has room there, below it otherwise.
    const QRect buttonOnScreen(button.mapToGlobal(QPoint(0, 0)), button.size());
    // The area of the button's own screen counts, which need not be the primary one.
    const QRect available = button.screen()->availableGeometry();
    // Its card is placed; the shadow around it may reach past the area.
    QVERIFY(picker.hasShadow());
    // This compares with the placement function itself, so it would not notice an error inside
    // that function. The checks after it do not depend on it: the card lies within the area, clear
    // of the button and, where there is room, exactly one gap above it.
    QCOMPARE(picker.cardGeometry(), LanguagePicker::placement(buttonOnScreen, LanguagePicker::pickerSize, available,
                                                              LanguagePicker::Side::Above));
    QVERIFY(available.contains(picker.cardGeometry()));
    QVERIFY(!picker.cardGeometry().intersects(buttonOnScreen));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a card at top 100 with
    // height 200 has its bottom at 299, and the gap begins at 300.
    if (buttonOnScreen.top() - LanguagePicker::gap - picker.cardSize().height() >= available.top())
        QCOMPARE(picker.cardGeometry().bottom() + 1 + LanguagePicker::gap, buttonOnScreen.top());

    PickerList& list = *picker.list();
    int danish = -1;
    for (int row = 0; row < list.rows().rowCount(); ++row) {
        if (list.rows().item(row)->text() == u"Danish"_s)
            danish = row;
    }
    // Rejects both -1, when the row was not found, and 0, since Danish must not be the first row.
    QVERIFY(danish > 0);
    // Scroll first: the rectangle of a row outside the visible part lies outside the viewport, and
    // the click would miss it.
    list.scrollTo(list.rows().index(danish, 0));
    const QRect item = list.visualRect(list.rows().index(danish, 0));
    // Item views take mouse events on their viewport, so the click goes there, to the middle of
    // the rectangle the delegate gives for the row.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      PickerRowDelegate::rowRect(item, list.rows().index(danish, 0)).center());
    f.settle();
    // One click has to do it all: store the code, close the picker, and change the button and the
    // sentence. The language code "da" and the country code "dk" differ, so one cannot stand in
    // for the other.
    QCOMPARE(f.disk.store.preferredLanguageCode(), u"da"_s);
    QVERIFY(!f.view().showsLanguagePicker());
    QCOMPARE(button.text(), u"Danish"_s);
    QCOMPARE(button.countryCode(), u"dk"_s);
    QCOMPARE(page.sentenceLabel()->text(), u"Tamso er klar til min næste idé."_s);
}

void TestTryStep::outsideTextsArePlain()
{
    OnboardingFixture f;
    f.disk.store.setTokenEndpoint(u"https://tokens.test/mint"_s);
    f.open();
    f.goTo(3);
    TryStep& page = *f.view().tryStep();
    // Two traps in one text: read as rich text it would lose its tags, and used as a pattern for
    // arg() it would lose its "%1".
    const QString markup = u"<b>x</b> %1"_s;
    f.startDictation(true);
    f.pipeline.client().report(markup, QString());
    f.run();
    QCOMPARE(page.transcriptLabel()->text(), markup);
    // Drawn as typed: as wide as the characters themselves, tags and all.
    const QFontMetrics metrics(page.transcriptLabel()->font());
    // With the tags interpreted only "x %1" would be laid out, which is much narrower. The one
    // pixel allows for rounding.
    QVERIFY(page.transcriptLabel()->sizeHint().width() >= metrics.horizontalAdvance(markup) - 1);

    f.pipeline.client().reportError(u"<i>gone</i>"_s);
    f.advance(100ms);
    QVERIFY(page.noticeRow());
    QCOMPARE(page.noticeRow()->text(), f.controller.status().message());
    // The message may have other words around the service's text, so only the part with the tags
    // is looked for.
    QVERIFY(page.noticeRow()->text().contains(u"<i>gone</i>"_s));
}

TAMSO_TEST_MAIN(TestTryStep)
#include "TestTryStep.moc"

// The settings window's Account page offscreen on virtual time: the app's
// switches, the version and update check, and the account link, on the
// settings store over a real defaults.json.
#include "LoopbackHttpsServer.h"
#include "LoopbackTls.h"
#include "SettingsFixture.h"
#include "TestMain.h"
#include "WidgetTesting.h"
#include "design/TamsoButton.h"
#include "design/TamsoCheckMark.h"
#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoSwitch.h"
#include "design/TamsoToggleRow.h"
#include "design/TamsoType.h"
#include "platform/linux/desktop/AppcastUpdater.h"
#include "platform/linux/desktop/XdgAutostartLoginItems.h"
#include "settings/AccountPage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Drives the Account page in a fresh SettingsFixture for each test or row and compares what it
// shows with what reached the stores, the fakes and the disk. A test picks the Account tab, shows
// the window, acts by a click or by a fake's signal, lets events settle and reads the widgets.
// Where a test brings its own store or updater, rebuildOver() makes a new window, so the page must
// be fetched after it. storedDefaults() reads defaults.json itself, not the store's memory; a file
// that cannot be opened or parsed gives an empty object.
QJsonObject storedDefaults(const SettingsFixture& fixture)
{
    QFile file(fixture.disk.folder.filePath(u"defaults.json"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestAccountPage : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first page is built, so that font metrics and layouts are measured with
    // the bundled fonts.
    void initTestCase() { SettingsFixture::registerFonts(); }

    void statementFootnote();
    void versionText_data();
    void versionText();
    void updateLine_data();
    void updateLine();
    void checkWithoutAnUpdaterThatCanCheck_data();
    void checkWithoutAnUpdaterThatCanCheck();
    void accountForms_data();
    void accountForms();
    void connectAndMessages_data();
    void connectAndMessages();
    void anEarlierAttemptsMessageGoesWhenTheWindowOpens();
    void unlink();
    void launchAtLoginSpringsBack();
    void launchAtLoginWritesTheAutostartEntry();
    void outsideTextsArePlain();
    void checkAgainstAFeed_data();
    void checkAgainstAFeed();
};

void TestAccountPage::statementFootnote()
{
    SettingsFixture fixture;
    fixture.router.setTab(SettingsTab::Account);
    fixture.show();
    AccountPage& page = fixture.accountPage();
    // The mark stands at the top of its text, left of it, and smaller.
    QLabel* mark = page.footnoteMark();
    TamsoLabel* footnote = page.footnote();
    QCOMPARE(mark->geometry().top(), footnote->geometry().top());
    // QRect::right() is the last column inside the rectangle, hence the 1 taken off: a mark with
    // right() at 5 and a footnote starting at 11 leave 11 - 5 - 1 = 5 free pixels.
    QCOMPARE(footnote->geometry().left() - mark->geometry().right() - 1, 5);
    QVERIFY(mark->fontMetrics().ascent() < footnote->fontMetrics().ascent());
    QVERIFY(footnote->geometry().top() > page.statementBody()->geometry().bottom());
    // The statement's lines are 1.625 × 13 apart.
    QVERIFY(page.statementBody()->lineSpacing() > 0);
    // 13 × 1.625 is 21.125; the expected value goes through the same TamsoType function, so no
    // rounding is written down here. The check above zero keeps two unset spacings from passing as
    // equal.
    QCOMPARE(page.statementBody()->lineSpacing(), TamsoType::lineSpacing(13, 1.625, TamsoType::sansFamily));
}

void TestAccountPage::versionText_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("text");
    QTest::newRow("both") << u"0.1.0"_s << u"57"_s << u"Version 0.1.0 (57)"_s;
    // Each missing part turns into its own question mark, so a known version still shows when only
    // the build number is absent.
    QTest::newRow("no build number") << u"0.1.0"_s << QString() << u"Version 0.1.0 (?)"_s;
    QTest::newRow("neither") << QString() << QString() << u"Version ? (?)"_s;
}

void TestAccountPage::versionText()
{
    QFETCH(QString, version);
    QFETCH(QString, build);
    QFETCH(QString, text);
    QCOMPARE(AccountPage::versionText(version, build), text);

    // From here on the row's values play no part: the label is built from the app's own info and
    // must use the same formatting.
    SettingsFixture fixture;
    fixture.router.setTab(SettingsTab::Account);
    fixture.show();
    const AppInfo info = AppInfo::standard();
    QCOMPARE(fixture.accountPage().versionLabel()->text(), AccountPage::versionText(info.version, info.build));
    // This pins the version and has to change with it; the text stops at the bracket, so the build
    // number stays free.
    QVERIFY(fixture.accountPage().versionLabel()->text().startsWith(u"Version 0.1.0 ("_s));
}

void TestAccountPage::updateLine_data()
{
    // The state is only a word of this test, which updateLine() turns into a click and the fake
    // updater's signal.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("enabled");
    const QColor grey = TamsoPalette::alpha48();
    QTest::newRow("idle") << u"idle"_s << grey << u"Check for updates"_s << true;
    // This row gets no signal after its click, so the check stays under way and the button stays
    // off.
    QTest::newRow("checking") << u"checking"_s << grey << u"Checking…"_s << false;
    QTest::newRow("available") << u"available"_s << TamsoPalette::forest() << u"Update to 9.9"_s << true;
    QTest::newRow("up to date") << u"upToDate"_s << TamsoPalette::forest() << u"Check for updates"_s << true;
    QTest::newRow("failed") << u"failed"_s << TamsoPalette::crimson() << u"Check for updates"_s << true;
    QTest::newRow("newer than published") << u"newer"_s << grey << u"Check for updates"_s << true;
}

void TestAccountPage::updateLine()
{
    QFETCH(QString, state);
    QFETCH(QColor, colour);
    QFETCH(QString, button);
    QFETCH(bool, enabled);

    SettingsFixture fixture;
    fixture.router.setTab(SettingsTab::Account);
    fixture.show();
    AccountPage& page = fixture.accountPage();
    AppUpdater& updater = fixture.updater;
    if (state != u"idle"_s)
        QTest::mouseClick(page.checkButton(), Qt::LeftButton);
    // The click must have reached the updater as one background check before an outcome is played;
    // the idle row skips the click and expects none.
    QCOMPARE(fixture.fakeUpdater->backgroundChecks, state == u"idle"_s ? 0 : 1);
    if (state == u"available"_s)
        emit fixture.fakeUpdater->didFindValidUpdate(u"9.9"_s);
    else if (state == u"upToDate"_s)
        emit fixture.fakeUpdater->didNotFindUpdate(UpdateNotFound {UpdateNotFound::OnLatestVersion, u"0.1.0"_s});
    else if (state == u"newer"_s)
        emit fixture.fakeUpdater->didNotFindUpdate(UpdateNotFound {UpdateNotFound::OnNewerThanLatestVersion, u"1.0"_s});
    else if (state == u"failed"_s)
        emit fixture.fakeUpdater->didAbortWithError(-1);
    SettingsFixture::settle();

    // The wording is taken from the updater's own line, so this only shows that the page passes it
    // on; the colour and the button are what the row pins down.
    QCOMPARE(page.updateLine()->text(), updater.check().settingsLine());
    QCOMPARE(textColour(page.updateLine()), colour);
    const bool available = state == u"available"_s;
    // The two buttons share one place: an update that was found swaps the check button for the
    // update button, and exactly one of them shows.
    QCOMPARE(page.updateButton()->isVisible(), available);
    QCOMPARE(page.checkButton()->isVisible(), !available);
    // The cast gives both arms of the conditional one type, since the two getters need not return
    // the same button class.
    QAbstractButton* shown = available ? static_cast<QAbstractButton*>(page.updateButton()) : page.checkButton();
    QCOMPARE(shown->text(), button);
    QCOMPARE(shown->isEnabled(), enabled);
    // For a build newer than the published one, the line must also name the published version,
    // here 1.0.
    if (state == u"newer"_s)
        QVERIFY(page.updateLine()->text().contains(u"1.0"_s));

    // Installing goes through the updater's interactive check, counted apart from the background
    // check that found the update.
    if (available) {
        QTest::mouseClick(page.updateButton(), Qt::LeftButton);
        QCOMPARE(fixture.fakeUpdater->interactiveChecks, 1);
    }
}

void TestAccountPage::checkWithoutAnUpdaterThatCanCheck_data()
{
    QTest::addColumn<bool>("withUpdater");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("enabled");
    // Here the button stays on although a click will change nothing; only a build with no updater
    // at all turns it off.
    QTest::newRow("an updater that cannot check")
        << true << u"Updates install from here and from the tray menu."_s << true;
    // A build without an update feed: the button is off, the line says how updates come.
    QTest::newRow("no feed") << false << u"This build is updated by your system's package manager."_s << false;
}

void TestAccountPage::checkWithoutAnUpdaterThatCanCheck()
{
    QFETCH(bool, withUpdater);
    QFETCH(QString, line);
    QFETCH(bool, enabled);
    // Declared before the fixture so that it is destroyed after it: in the row without a feed the
    // fixture's window refers to this updater to the end.
    AppUpdater noUpdater;
    SettingsFixture fixture;
    fixture.fakeUpdater->canCheck = false;
    AppUpdater& updater = withUpdater ? fixture.updater : noUpdater;
    if (!withUpdater) {
        // The page over an updater of its own, as a build without a feed has.
        fixture.rebuildOver(fixture.settings(), noUpdater);
    }
    fixture.router.setTab(SettingsTab::Account);
    fixture.show();
    AccountPage& page = fixture.accountPage();
    QCOMPARE(page.updateLine()->text(), line);
    QCOMPARE(page.checkButton()->isEnabled(), enabled);
    // In one row the click lands on a disabled button, in the other on an updater that refuses.
    // Both must leave the state idle and the line as it was, with no check started.
    QTest::mouseClick(page.checkButton(), Qt::LeftButton);
    SettingsFixture::settle();
    QCOMPARE(updater.check(), UpdateCheck(UpdateCheck::Idle));
    QCOMPARE(page.updateLine()->text(), line);
    QCOMPARE(page.checkButton()->text(), u"Check for updates"_s);
    QCOMPARE(page.checkButton()->isEnabled(), enabled);
    QCOMPARE(fixture.fakeUpdater->backgroundChecks, 0);

    // A feed that comes once the page is up turns the controls on.
    if (!withUpdater) {
        // The updater takes ownership; the plain pointer is kept only to read the counter and
        // holds as long as noUpdater keeps this controller.
        auto* feed = new FakeSoftwareUpdater;
        noUpdater.setController(std::unique_ptr<SoftwareUpdater>(feed));
        // Nothing settles in between, so the page must have followed the new controller by the
        // time setController() returns.
        QCOMPARE(page.updateLine()->text(), u"Updates install from here and from the tray menu."_s);
        QVERIFY(page.checkButton()->isEnabled());
        QTest::mouseClick(page.checkButton(), Qt::LeftButton);
        QCOMPARE(feed->backgroundChecks, 1);
        QCOMPARE(page.updateLine()->text(), u"Looking for a newer version\u2026"_s);
    }
}

void TestAccountPage::accountForms_data()
{
    QTest::addColumn<bool>("token");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("trialUsed");
    QTest::addColumn<QString>("invitation");
    QTest::newRow("token and e-mail: linked") << true << u"ann@x.io"_s << false << QString();
    // A token alone does not make the account linked. The trial is used up in this row as well,
    // yet the text for the token wins over the one for a used trial.
    QTest::newRow("token, no e-mail")
        << true << QString() << true
        << u"This computer already has private Tamso access. Link your account and dictation stays "
           u"near-unlimited - free, forever."_s;
    QTest::newRow("no token, trial unused")
        << false << QString() << false
        << u"Try one dictation first. A free account makes it near-unlimited - free, forever."_s;
    QTest::newRow("no token, trial used")
        << false << QString() << true << u"Link a free Tamso account for near-unlimited dictation - free, forever."_s;
}

void TestAccountPage::accountForms()
{
    QFETCH(bool, token);
    QFETCH(QString, email);
    QFETCH(bool, trialUsed);
    QFETCH(QString, invitation);

    // The defaults go in before the store is built. The e-mail key is left out when there is none,
    // so those rows start without the key and not with an empty value.
    QJsonObject defaults {{u"voice.firstTrialUsed"_s, trialUsed}};
    if (!email.isEmpty())
        defaults.insert(u"voice.accountEmail"_s, email);
    SettingsFixture fixture({}, nullptr, defaults);
    fixture.router.setTab(SettingsTab::Account);
    fixture.show();
    // The keychain must have been checked before a token is saved, so that the row's token comes
    // after the start's read and not in the middle of it.
    QVERIFY(eventually([&] { return fixture.settings().keychainChecked(); }));
    if (token)
        fixture.settings().saveEndpointToken(u"account-token"_s);
    // Rows without a token pass at once, since none was saved; the others wait here until the
    // store has it.
    QVERIFY(eventually([&] { return fixture.settings().hasEndpointToken() == token; }));
    SettingsFixture::settle();

    AccountPage& page = fixture.accountPage();
    // A linked account gets no invitation, so the empty column doubles as the mark of the linked
    // row.
    const bool linked = invitation.isEmpty();
    QCOMPARE(page.linkedForm()->isVisible(), linked);
    QCOMPARE(page.notLinkedForm()->isVisible(), !linked);
    if (linked) {
        // The tick's square in forest, the e-mail beside it.
        auto* tick = page.linkedForm()->findChild<TamsoCheckMark*>();
        QVERIFY(tick && tick->isVisible());
        const QImage image = tick->grab().toImage();
        // The image is in device pixels, so the point is scaled: at a ratio of 2, (2, 2) becomes
        // pixel (4, 4). The point lies near the corner to meet the square's fill, and a channel
        // may be off by up to 11.
        const QColor corner = image.pixelColor(QPoint(2, 2) * image.devicePixelRatio());
        QVERIFY(qAbs(corner.green() - TamsoPalette::forest().green()) < 12);
        QVERIFY(qAbs(corner.red() - TamsoPalette::forest().red()) < 12);
        // Both edges are mapped into the form, since positions within different parents could not
        // be compared. The tick's width gives its right edge, and the e-mail must start beyond it.
        QVERIFY(page.email()->mapTo(page.linkedForm(), QPoint(0, 0)).x()
                > tick->mapTo(page.linkedForm(), QPoint(tick->width(), 0)).x());
        QCOMPARE(page.email()->text(), email);
        QVERIFY(page.unlinkButton()->isVisible());
        QVERIFY(!page.createAccountButton()->isVisible());
    } else {
        QCOMPARE(page.invitation()->text(), invitation);
        QVERIFY(page.connectButton()->isVisible());
        QCOMPARE(page.connectButton()->text(), u"Connect Tamso account"_s);
        QVERIFY(page.createAccountButton()->isVisible());
        QVERIFY(!page.unlinkButton()->isVisible());
        QVERIFY(!page.message()->isVisible());
    }
}

void TestAccountPage::connectAndMessages_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("busy") << u"busy"_s << u"Opening Tamso…"_s << TamsoPalette::alpha56();
    QTest::newRow("cancelled") << u"cancel"_s << u"Connection cancelled."_s << TamsoPalette::alpha56();
    QTest::newRow("failed") << u"fail"_s << u"Tamso account connection did not complete."_s << TamsoPalette::crimson();
    QTest::newRow("browser refuses") << u"refuse"_s << u"Could not open Tamso sign-in."_s << TamsoPalette::crimson();
}

void TestAccountPage::connectAndMessages()
{
    QFETCH(QString, outcome);
    QFETCH(QString, message);
    QFETCH(QColor, colour);

    SettingsFixture fixture;
    fixture.router.setTab(SettingsTab::Account);
    fixture.show();
    AccountPage& page = fixture.accountPage();
    // Taken before any attempt, as the height of the form with no message; the check at the end
    // needs it to have grown.
    const int messageFree = page.notLinkedForm()->sizeHint().height();
    // Must be set before the click, because the click itself makes the account store open the
    // browser.
    fixture.browser.refuseToOpen = outcome == u"refuse"_s;
    QTest::mouseClick(page.connectButton(), Qt::LeftButton);
    SettingsFixture::settle();
    if (outcome == u"busy"_s) {
        QCOMPARE(page.connectButton()->text(), u"Connecting…"_s);
        QVERIFY(!page.connectButton()->isEnabled());
        // A sign-in under way locks only its own button. Signing up stays possible and opens a
        // second page, after the one the connect button opened.
        QVERIFY(page.createAccountButton()->isEnabled());
        QTest::mouseClick(page.createAccountButton(), Qt::LeftButton);
        QCOMPARE(fixture.browser.openedPages.size(), 2);
        QVERIFY(fixture.browser.openedPages.last().path().endsWith(u"/signup"_s));
    } else if (outcome == u"cancel"_s) {
        fixture.browser.userCancels();
    } else if (outcome == u"fail"_s) {
        fixture.browser.fail(u"denied"_s);
    }
    SettingsFixture::settle();

    QVERIFY(page.notLinkedForm()->isVisible());
    QVERIFY(page.message()->isVisible());
    QCOMPARE(page.message()->text(), message);
    QCOMPARE(textColour(page.message()), colour);
    // Once an attempt has ended, whichever way, the button has its first text back and can be
    // pressed again.
    if (outcome != u"busy"_s) {
        QCOMPARE(page.connectButton()->text(), u"Connect Tamso account"_s);
        QVERIFY(page.connectButton()->isEnabled());
    }
    // A message below the buttons, and no room for one without it.
    QVERIFY(page.notLinkedForm()->sizeHint().height() > messageFree);
    QVERIFY(page.message()->geometry().top() > page.createAccountButton()->geometry().bottom());
}

// A message belongs to the attempt that made it: one onboarding's sign-in left
// in the account store does not show when the settings window opens fresh;
// the window's own next attempt shows its message again.
void TestAccountPage::anEarlierAttemptsMessageGoesWhenTheWindowOpens()
{
    SettingsFixture fixture;
    fixture.router.setTab(SettingsTab::Account);
    fixture.browser.refuseToOpen = true;
    // Connects through the store and not the page, as another part of the app would. The fixture
    // has already built the page by now, so it is the opening of the window that must drop the
    // message.
    fixture.account.connect();
    SettingsFixture::settle();
    QCOMPARE(fixture.account.message(), u"Could not open Tamso sign-in."_s);

    fixture.show();
    AccountPage& page = fixture.accountPage();
    QVERIFY(!page.message()->isVisible());
    // The text must be emptied too: a label that was merely hidden would bring the old message
    // back with the next show.
    QVERIFY(page.message()->text().isEmpty());

    // The browser still refuses, so the page's own attempt ends in the same words, and this time
    // they must show.
    QTest::mouseClick(page.connectButton(), Qt::LeftButton);
    SettingsFixture::settle();
    QVERIFY(page.message()->isVisible());
    QCOMPARE(page.message()->text(), u"Could not open Tamso sign-in."_s);

    // Closed and opened again: the message was this window's last attempt's, and goes with it.
    fixture.window().hide();
    fixture.show();
    QVERIFY(!page.message()->isVisible());
}

void TestAccountPage::unlink()
{
    SettingsFixture fixture({}, nullptr, {{u"voice.accountEmail"_s, u"ann@x.io"_s}});
    fixture.router.setTab(SettingsTab::Account);
    fixture.show();
    QVERIFY(eventually([&] { return fixture.settings().keychainChecked(); }));
    fixture.settings().saveEndpointToken(u"account-token"_s);
    // Signed in takes both the e-mail from the defaults and the saved token; the linked form is
    // looked at only once the store reports it.
    QVERIFY(eventually([&] { return fixture.account.isSignedIn(); }));
    SettingsFixture::settle();
    AccountPage& page = fixture.accountPage();
    QVERIFY(page.linkedForm()->isVisible());

    QTest::mouseClick(page.unlinkButton(), Qt::LeftButton);
    SettingsFixture::settle();
    QVERIFY(!page.linkedForm()->isVisible());
    QVERIFY(page.notLinkedForm()->isVisible());
    // The key must be gone from the file, not left there with an empty value.
    QVERIFY(!storedDefaults(fixture).contains(u"voice.accountEmail"_s));
}

void TestAccountPage::launchAtLoginSpringsBack()
{
    SettingsFixture fixture;
    fixture.router.setTab(SettingsTab::Account);
    fixture.show();
    AccountPage& page = fixture.accountPage();
    QVERIFY(!page.launchAtLoginRow()->isOn());

    // The system refuses the request: it was asked once, and the row must show what is really in
    // force, not what was pressed.
    fixture.disk.loginItems.failRequests = true;
    press(page.launchAtLoginRow());
    QCOMPARE(fixture.disk.loginItems.registerRequests, 1);
    QVERIFY(!page.launchAtLoginRow()->isOn());

    fixture.disk.loginItems.failRequests = false;
    // The same press with the refusal lifted shows that the failed attempt has not left the row
    // stuck.
    press(page.launchAtLoginRow());
    QVERIFY(fixture.disk.loginItems.enabled);
    QVERIFY(page.launchAtLoginRow()->isOn());

    press(page.startHiddenRow());
    press(page.closeMinimisesRow());
    // The file is read straight after the presses with no settling, so each switch must write its
    // value at once. A missing key would give an undefined value and fail the comparison with
    // true.
    const QJsonObject stored = storedDefaults(fixture);
    QCOMPARE(stored.value(u"app.startHidden"_s), QJsonValue(true));
    QCOMPARE(stored.value(u"app.closeMinimizes"_s), QJsonValue(true));
    QVERIFY(page.startHiddenRow()->isOn());
    QVERIFY(page.closeMinimisesRow()->isOn());
}

void TestAccountPage::launchAtLoginWritesTheAutostartEntry()
{
    // Stands in for the user's configuration folder, so the autostart entry never touches the real
    // one and goes with the folder.
    QTemporaryDir configHome;
    SettingsFixture fixture;
    XdgAutostartLoginItems loginItems(configHome.path(), u"/usr/bin/tamso-rorev"_s);
    // Works on the fixture's defaults and keychain, so it is declared after the fixture and
    // destroyed before it. That is why the window has to be dropped by hand at the end.
    SettingsStore settings(fixture.disk.defaults, fixture.disk.keychain, loginItems, {}, {});
    // The page over the desktop's own autostart entries.
    fixture.rebuildOver(settings, fixture.updater);
    fixture.router.setTab(SettingsTab::Account);
    fixture.show();
    AccountPage& page = fixture.accountPage();
    const QString entry = configHome.filePath(u"autostart/com.tamso.rorev.desktop"_s);
    QVERIFY(!page.launchAtLoginRow()->isOn());

    press(page.launchAtLoginRow());
    QVERIFY(QFile::exists(entry));
    QVERIFY(page.launchAtLoginRow()->isOn());

    // Switching off must delete the entry, not leave a disabled one behind.
    press(page.launchAtLoginRow());
    QVERIFY(!QFile::exists(entry));
    QVERIFY(!page.launchAtLoginRow()->isOn());
    // The window goes before the store it shows.
    fixture.controller.reset();
}

void TestAccountPage::outsideTextsArePlain()
{
    SettingsFixture fixture({}, nullptr, {{u"voice.accountEmail"_s, u"<b>ann</b>@x.io"_s}});
    fixture.router.setTab(SettingsTab::Account);
    fixture.show();
    QVERIFY(eventually([&] { return fixture.settings().keychainChecked(); }));
    fixture.settings().saveEndpointToken(u"account-token"_s);
    QVERIFY(eventually([&] { return fixture.account.isSignedIn(); }));
    // No check was started here: an update the updater finds by itself must reach the line and the
    // button just the same.
    emit fixture.fakeUpdater->didFindValidUpdate(u"<i>9.9</i>"_s);
    SettingsFixture::settle();

    AccountPage& page = fixture.accountPage();
    QCOMPARE(page.email()->text(), u"<b>ann</b>@x.io"_s);
    // text() gives back the raw string whether or not a label renders it as markup, so only the
    // format shows that tags are displayed as typed. QLabel left to itself guesses from the
    // content.
    QCOMPARE(page.email()->textFormat(), Qt::PlainText);
    QCOMPARE(page.updateLine()->textFormat(), Qt::PlainText);
    QVERIFY(page.updateLine()->text().contains(u"<i>9.9</i>"_s));
    QCOMPARE(page.updateButton()->text(), u"Update to <i>9.9</i>"_s);
}

void TestAccountPage::checkAgainstAFeed_data()
{
    // 0: a server that takes the connection and never answers.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("button");
    const QString failed = u"The update server did not answer. Try again in a moment."_s;
    QTest::newRow("9.9 published") << 200 << u"Update 9.9 is ready to install."_s << u"Update to 9.9"_s;
    // The server sends the same valid feed with the 404, so it is the status that must make the
    // check fail, not an unreadable body.
    QTest::newRow("not found") << 404 << failed << u"Check for updates"_s;
    QTest::newRow("no answer") << 0 << failed << u"Check for updates"_s;
}

void TestAccountPage::checkAgainstAFeed()
{
    QFETCH(int, status);
    QFETCH(QString, line);
    QFETCH(QString, button);
    QVERIFY2(LoopbackTls::shared(), qPrintable(LoopbackTls::error()));

    LoopbackHttpsServer server;
    QVERIFY2(server.listen(), qPrintable(server.error()));
    // Set in each row, but the row with status 0 never comes here: its address points at the
    // silent server.
    server.setAnswer({status,
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" "
                      "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><title>Tamso "
                      "Rorev</title><link>https://example.com/rorev</link><item><title>Tamso Rorev 9.9</title>"
                      "<link>https://example.com/rorev/releases/9.9</link><sparkle:version>9.9</sparkle:version>"
                      "</item></channel></rss>\n",
                      "application/rss+xml"});
    // The loopback server's certificate comes from the test's own authority, which this manager is
    // told to accept; without that the TLS handshake would fail in the rows that expect an answer.
    TrustingNetworkAccessManager network(QList {LoopbackTls::shared()->authority});
    SettingsFixture fixture;
    // Declared after the fixture because its controller runs on the fixture's clock. It is
    // therefore destroyed first, so the window that shows it must be gone before this function
    // ends.
    AppUpdater feedUpdater;
    QTcpServer silent;
    // The system completes the TCP connection for a listening socket, but nobody answers the TLS
    // greeting, so the request hangs until the updater gives up.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QUrl feed = status ? server.url(u"/rorev/appcast.xml"_s)
                             : QUrl(u"https://127.0.0.1:%1/appcast.xml"_s.arg(silent.serverPort()));
    feedUpdater.setController(
        std::make_unique<AppcastUpdater>(feed, u"0.1.0"_s, network, fixture.clock(), [](const QUrl&) { return true; }));
    // The page over the real updater and its feed.
    fixture.rebuildOver(fixture.settings(), feedUpdater);
    fixture.router.setTab(SettingsTab::Account);
    fixture.show();
    AccountPage& page = fixture.accountPage();

    QTest::mouseClick(page.checkButton(), Qt::LeftButton);
    // Read before any event is handled: the click alone must put the page into the checking state.
    QCOMPARE(page.checkButton()->text(), u"Checking…"_s);
    QVERIFY(!page.checkButton()->isEnabled());
    if (!status) {
        // The connection is awaited first, so that the time passes with the request really out.
        // The limit runs on virtual time, so advancing the clock by the default timeout ends the
        // check without a real wait.
        QVERIFY(silent.waitForNewConnection(10000));
        fixture.clock().advance(AppcastUpdater::defaultTimeout);
    }
    // The answer comes over real sockets, so it is awaited in real time; the virtual clock cannot
    // hurry it.
    QVERIFY(QTest::qWaitFor([&] { return feedUpdater.check().kind() != UpdateCheck::Checking; }, 10000));
    SettingsFixture::settle();
    QCOMPARE(page.updateLine()->text(), line);
    QAbstractButton* shown = status == 200 ? static_cast<QAbstractButton*>(page.updateButton()) : page.checkButton();
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->text(), button);
    QVERIFY(shown->isEnabled());
    // The window goes while the updater it refers to still exists. Objects left to deleteLater()
    // are then deleted at once, before the network manager and the servers go out of scope.
    fixture.controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TAMSO_TEST_MAIN(TestAccountPage)
#include "TestAccountPage.moc"

// The settings window offscreen on virtual time: the frame, the router's page,
// closing and showing again, the connection pill, the update chip, the
// microphones, the Accessibility watch and the Rorev page's rows, all on the
// settings store over a real defaults.json.
#include "HeldAudioSourceDirectory.h"
#include "SettingsFixture.h"
#include "TestMain.h"
#include "core/KeychainAccount.h"
#include "core/UpdateCheck.h"
#include "design/GridFrame.h"
#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoPill.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoScrollView.h"
#include "design/TamsoSegmentedControl.h"
#include "design/TamsoToggleRow.h"
#include "design/TamsoType.h"
#include "design/UsageStatsRow.h"
#include "pickers/AnchorPicker.h"
#include "pickers/LanguagePicker.h"
#include "pickers/MicrophonePicker.h"
#include "pickers/PickerList.h"
#include "settings/SettingsFieldButton.h"
#include "settings/UpdateChip.h"
#include "shortcut/ShortcutRecorder.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Tests pick these by position, 0 for the headset and 1 for the built-in one. The settings store
// the uid, such as `usb-headset`, while the button shows the name beside it.
const QList<AudioSourceInfo> twoMicrophones {
    {4, u"usb-headset"_s, u"USB Headset"_s, false, false},
    {2, u"builtin"_s, u"Built-in Mic"_s, false, false},
};

// Uses the available area, which leaves out desktop panels, because that is where the window is
// expected to be centred.
QPoint screenCentre(const QWidget& window)
{
    return window.screen()->availableGeometry().center();
}

// Runs the keychain's answer at start and any token save to their end.
void settleStores()
{
    SettingsFixture::settle();
}

} // namespace

// Each slot builds its own SettingsFixture, so no settings, clock or window pass from one test or
// row to the next. Fades and the Accessibility watch run on `fixture.clock()`, which moves just
// when a test advances it. Device listings answer outside that clock, so their results are awaited
// with `eventually`.
class TestSettingsWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots, so the fonts are there when the first window
    // lays out and measures its text.
    void initTestCase() { SettingsFixture::registerFonts(); }

    void frame();
    void pageFollowsTheRouter();
    void closing_data();
    void closing();
    void pill_data();
    void pill();
    void updateChip();
    void microphoneButton_data();
    void microphoneButton();
    void aSlowListingKeepsTheWindowGoing();
    void theNewestListingWins();
    void microphonePickerOpensWithItsListing();
    void deviceNamesArePlainText();
    void accessibilityWatch_data();
    void accessibilityWatch();
    void theWatchOutlivesClosingAndPressesAddUp();
    void enableAccessibility_data();
    void enableAccessibility();
    void activationReadsAccessibilityAgain();
    void rorevPage_data();
    void rorevPage();
    void languagePickerWritesTheStore();
    void aUsageUpdateKeepsWhatTheUserIsDoing();
};

void TestSettingsWindow::frame()
{
    SettingsFixture fixture;
    SettingsWindow& window = fixture.window();
    QCOMPARE(window.windowTitle(), u"Tamso Rorev"_s);
    // Equal minimum and maximum sizes are what keep the window from being resized, and 640 by 720
    // is also the size the later pixel position relies on.
    QCOMPARE(window.minimumSize(), QSize(640, 720));
    QCOMPARE(window.maximumSize(), QSize(640, 720));
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(window.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(window.windowFlags() & Qt::FramelessWindowHint));
    fixture.show();
    QCOMPARE(window.size(), QSize(640, 720));
    QCOMPARE(fixture.controller->window(), &window);

    // The paper under the page, the gold mesh washed pale under the title.
    const QImage image = window.grab().toImage();
    // `grab` returns device pixels, so the logical point is multiplied by the pixel ratio: at a
    // ratio of 2 it reads (8, 1400). The point lies 4 from the left edge and 20 above the bottom,
    // beside the page's content.
    const QColor page = image.pixelColor(QPoint(4, 700) * image.devicePixelRatio());
    // A tolerance below 12 of 255 per channel lets the paper vary a little without accepting
    // another colour.
    QVERIFY(qAbs(page.red() - TamsoPalette::paper().red()) < 12);
    QVERIFY(qAbs(page.blue() - TamsoPalette::paper().blue()) < 12);
    QCOMPARE(fixture.view().tabBar()->options().size(), 4);
    QCOMPARE(fixture.view().tabBar()->options().at(0).second, u"Rorev"_s);
}

// Checks that router, tab bar and visible page agree in both directions: a press on the bar moves
// the router, and a router set beforehand decides which page the window opens with.
void TestSettingsWindow::pageFollowsTheRouter()
{
    {
        SettingsFixture fixture;
        fixture.show();
        QCOMPARE(fixture.router.tab(), SettingsTab::Dictation);
        QCOMPARE(fixture.view().currentPage(), fixture.view().rorevPage());
        QVERIFY(fixture.view().rorevPage()->isVisible());

        fixture.view().tabBar()->activateSegment(2);
        QCOMPARE(fixture.router.tab(), SettingsTab::Capture);
        QCOMPARE(fixture.view().tabBar()->selection().toInt(), int(SettingsTab::Capture));
        // Closing keeps the window and the router's tab, so showing again must return to Capture
        // and not to the page a new window starts with.
        fixture.window().close();
        fixture.show();
        QCOMPARE(fixture.view().currentPage(), fixture.view().pageScroll(SettingsTab::Capture)->content());
        QVERIFY(!fixture.view().rorevPage()->isVisible());
    }
    {
        SettingsFixture fixture;
        // Set before the first show, so the view has to read the router's present tab and cannot
        // rely on a change signal alone.
        fixture.router.setTab(SettingsTab::Account);
        fixture.show();
        QCOMPARE(fixture.view().currentPage(), fixture.view().pageScroll(SettingsTab::Account)->content());
        QCOMPARE(fixture.view().tabBar()->selection().toInt(), int(SettingsTab::Account));
    }
}

void TestSettingsWindow::closing_data()
{
    QTest::addColumn<bool>("closeMinimizes");
    QTest::newRow("close minimises") << true;
    QTest::newRow("close hides") << false;
}

void TestSettingsWindow::closing()
{
    QFETCH(bool, closeMinimizes);
    SettingsFixture fixture;
    fixture.settings().setCloseMinimizes(closeMinimizes);
    fixture.show();
    SettingsWindow* window = &fixture.window();
    // Moves the window away from the centre, so that the last check passes just when showing again
    // really centres it.
    window->move(10, 10);

    // `close` returns false because the window refuses the close event and minimises or hides
    // instead. Accepting it would count as a real close and return true.
    QVERIFY(!window->close());
    SettingsFixture::settle();
    QCOMPARE(window->isMinimized(), closeMinimizes);
    // Qt still counts a minimised window as visible, so one flag gives the expected value of both
    // properties.
    QCOMPARE(window->isVisible(), closeMinimizes);

    fixture.show();
    // The same window object must come back. A new one would lose the state that other parts of
    // the window hold.
    QCOMPARE(&fixture.window(), window);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isMinimized());
    QCOMPARE(window->frameGeometry().center(), screenCentre(*window));
}

// Text and colour vary independently. "Ready" is honey for a token with neither e-mail nor
// endpoint, and forest once there is an endpoint, a signed-in account or a master key.
void TestSettingsWindow::pill_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("masterKey");
    QTest::addColumn<bool>("endpointToken");
    QTest::addColumn<bool>("trialUsed");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");

    const QString endpoint = u"https://tamso.example/dictation-token"_s;
    const QColor forest = TamsoPalette::forest();
    const QColor honey = TamsoPalette::honeyInk();
    // The desktop as a new user has it: nothing configured.
    QTest::newRow("nothing set up") << false << false << false << false << QString() << u"1 free dictation"_s << honey;
    // Differs from the row above in the endpoint alone: the text stays and the colour turns from
    // honey to forest.
    QTest::newRow("free dictation with an endpoint")
        << false << false << false << false << endpoint << u"1 free dictation"_s << forest;
    // Once the free dictation is spent, an endpoint no longer helps: the text asks for a sign-in
    // and the colour goes back to honey.
    QTest::newRow("free dictation used") << false << false << false << true << endpoint << u"Sign in required"_s
                                         << honey;
    // The free dictation is still unused here, yet the text is "Ready", so a token outranks the
    // trial.
    QTest::newRow("token, no e-mail, no endpoint")
        << false << false << true << false << QString() << u"Ready"_s << honey;
    QTest::newRow("token, no e-mail, endpoint") << false << false << true << true << endpoint << u"Ready"_s << forest;
    // The endpoint is left empty on purpose: an account with its token gives forest without one,
    // unlike the token alone two rows up.
    QTest::newRow("signed in") << true << false << true << true << QString() << u"Ready"_s << forest;
    QTest::newRow("master key") << false << true << false << true << QString() << u"Ready"_s << forest;
}

void TestSettingsWindow::pill()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, masterKey);
    QFETCH(bool, endpointToken);
    QFETCH(bool, trialUsed);
    QFETCH(QString, endpoint);
    QFETCH(QString, text);
    QFETCH(QColor, colour);

    // The master key and the account's e-mail must exist before the fixture is built, because they
    // are read at start. The token, the trial and the endpoint are changed afterwards, on a window
    // that is already showing, so the pill also has to follow changes.
    QMap<QString, QByteArray> secrets;
    if (masterKey)
        secrets.insert(KeychainAccount::sonioxMasterKey, "vendor-key");
    QJsonObject defaults;
    if (signedIn)
        defaults.insert(u"voice.accountEmail"_s, u"ada@example.com"_s);
    SettingsFixture fixture(secrets, nullptr, defaults);
    fixture.show();
    // Lets the keychain's first answer arrive before a token is saved, so that the read at start
    // and the save do not overlap.
    settleStores();
    if (endpointToken)
        fixture.settings().saveEndpointToken(u"account-token"_s);
    settleStores();
    fixture.settings().setFirstTrialUsed(trialUsed);
    fixture.settings().setTokenEndpoint(endpoint);
    // Until the keychain has answered, a missing master key cannot be told from one not yet read.
    QVERIFY(eventually([&] { return fixture.settings().keychainChecked(); }));
    // Confirms that the row's setup took hold before the pill is judged. Otherwise a failed setup
    // would look like a wrong pill.
    QCOMPARE(fixture.account.isSignedIn(), signedIn);
    QCOMPARE(fixture.settings().hasMasterKey(), masterKey);

    TamsoPill* pill = fixture.view().pill();
    QCOMPARE(pill->text(), text);
    QCOMPARE(pill->colour(), colour);
    QCOMPARE(pill->height(), 24);
    // The text is drawn in the pill's colour: its darkest pixel is near it.
    const QImage image = pill->grab().toImage();
    // Starts at white, so any darker opaque pixel replaces it. Smoothed letter edges are lighter
    // than the ink, which is why the darkest pixel and not the average is compared.
    QColor darkest = Qt::white;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // Pixels that are not fully opaque, such as those outside rounded corners, are
            // skipped. A transparent pixel reads as black and would win as the darkest.
            if (pixel.alpha() == 255 && qGray(pixel.rgb()) < qGray(darkest.rgb()))
                darkest = pixel;
        }
    }
    // Thin strokes may not reach the full ink colour, so each channel may be off by up to 29.
    QVERIFY2(qAbs(darkest.red() - colour.red()) < 30 && qAbs(darkest.green() - colour.green()) < 30
                 && qAbs(darkest.blue() - colour.blue()) < 30,
             qPrintable(darkest.name()));
}

void TestSettingsWindow::updateChip()
{
    SettingsFixture fixture;
    fixture.show();
    UpdateChip* chip = fixture.view().updateChip();
    QVERIFY(!chip->isVisible());

    // The fake updater emits the signal itself, so an update is found without any feed or network.
    emit fixture.fakeUpdater->didFindValidUpdate(u"2.4"_s);
    SettingsFixture::settle();
    QVERIFY(chip->isVisible());
    QCOMPARE(chip->text(), u"UPDATE 2.4 AVAILABLE"_s);
    QCOMPARE(chip->parentWidget(), fixture.view().pageArea());
    QCOMPARE(chip->x(), 24);
    // `bottom()` is the last row inside the rectangle, hence the extra 1: in an area 600 high, a
    // chip whose last row is 583 leaves 600 - 583 - 1 = 16.
    QCOMPARE(fixture.view().pageArea()->height() - chip->geometry().bottom() - 1, 16);
    // The fade lasts 200 ms of the fixture's clock. Halfway the opacity must lie strictly between
    // 0 and 1, and after the second step it must be exactly 1.
    fixture.clock().advance(100ms);
    QVERIFY(chip->opacity() > 0 && chip->opacity() < 1);
    fixture.clock().advance(100ms);
    QCOMPARE(chip->opacity(), 1.0);

    // Pressing the chip asks for one interactive check and no background check. The known result
    // must stay as it was, or the chip could vanish under the pointer.
    const UpdateCheck before = fixture.updater.check();
    QTest::mouseClick(chip, Qt::LeftButton);
    QCOMPARE(fixture.fakeUpdater->interactiveChecks, 1);
    QCOMPARE(fixture.fakeUpdater->backgroundChecks, 0);
    QCOMPARE(fixture.updater.check(), before);

    // The feed's version is shown as written, never as markup.
    emit fixture.fakeUpdater->didFindValidUpdate(u"<i>3.0</i> &amp;"_s);
    SettingsFixture::settle();
    // Upper-casing covers the tags and the entity too, so "&amp;" turns into "&AMP;" and is not
    // decoded to a single character.
    QCOMPARE(chip->text(), u"UPDATE <I>3.0</I> &AMP; AVAILABLE"_s);
    // The chip must grow with the longer text. Comparing with the size hint is not enough, since a
    // hint measured on the old text would agree, so the next check measures the new text itself.
    QCOMPARE(chip->width(), chip->sizeHint().width());
    QVERIFY(chip->width() > QFontMetrics(TamsoType::monoTracked(10, 0.8)).horizontalAdvance(chip->text()));
}

void TestSettingsWindow::microphoneButton_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<AudioSourceListing>("listing");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("savedAfter");

    const AudioSourceListing listed {twoMicrophones, {}};
    // An empty uid stands for the system default, and a listing leaves it empty and does not store
    // a device in its place.
    QTest::newRow("system default") << QString() << listed << u"System default"_s << QString();
    QTest::newRow("a listed device") << u"usb-headset"_s << listed << u"USB Headset"_s << u"usb-headset"_s;
    // A listing that succeeds without the saved uid proves the device gone, so the choice is
    // cleared in the store and not just on the button.
    QTest::newRow("gone from a listing") << u"bluetooth"_s << listed << u"System default"_s << QString();
    // The sound server did not answer: nothing is known to be gone.
    QTest::newRow("kept after a failed listing")
        << u"bluetooth"_s << AudioSourceListing::failure() << u"Selected microphone"_s << u"bluetooth"_s;
}

void TestSettingsWindow::microphoneButton()
{
    QFETCH(QString, saved);
    QFETCH(AudioSourceListing, listing);
    QFETCH(QString, shown);
    QFETCH(QString, savedAfter);

    SettingsFixture fixture;
    // The saved uid and the listing have to be in place before `show`, because showing the window
    // is what starts the listing.
    fixture.settings().setPreferredInputUID(saved);
    fixture.directory.listing = listing;
    fixture.show();
    SettingsFieldButton* button = fixture.page().microphoneButton();
    QVERIFY(eventually([&] { return button->text() == shown; }));
    QCOMPARE(fixture.settings().preferredInputUID(), savedAfter);
    // Showing asks for the devices once. A second query would mean that two triggers overlap.
    QCOMPARE(fixture.directory.queries, 1);
    QCOMPARE(button->glyph(), TamsoGlyph::Microphone);
}

void TestSettingsWindow::aSlowListingKeepsTheWindowGoing()
{
    // This directory keeps each call waiting until the test lets it go by its number, with
    // `answers[0]` for the first call. It is declared before the fixture that gets its address, so
    // it is destroyed after it.
    HeldAudioSourceDirectory slow;
    slow.answers[0] = {twoMicrophones, {}};
    SettingsFixture fixture({}, &slow);
    fixture.settings().setPreferredInputUID(u"builtin"_s);

    // The listing answers only once the window has shown and answered events
    // of its own: a window that waited for the listing would hang here.
    fixture.show();
    // Waits until the listing has really begun. Without this the following checks could pass
    // simply because nothing was being listed yet.
    QVERIFY(eventually([&] { return slow.calls == 1; }));
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.window()));
    bool ticked = false;
    // A zero timer fires when the event loop next turns, so the tick proves that the window's
    // thread is not blocked.
    QTimer::singleShot(0, &fixture.window(), [&] { ticked = true; });
    QVERIFY(eventually([&] { return ticked; }));
    // Still no answer, so the exposure and the tick both happened while the listing was held.
    QCOMPARE(slow.answered.load(), 0);
    // The uid is known but its name is not, so the button shows a neutral text and not "System
    // default", which would misstate the user's choice.
    QCOMPARE(fixture.page().microphoneButton()->text(), u"Selected microphone"_s);

    slow.letGo(0);
    QVERIFY(eventually([&] { return fixture.page().microphoneButton()->text() == u"Built-in Mic"_s; }));
}

void TestSettingsWindow::theNewestListingWins()
{
    HeldAudioSourceDirectory held;
    // Each answer holds one different device, so the name on view tells which of the two listings
    // was taken.
    held.answers[0] = {{twoMicrophones.at(0)}, {}};
    held.answers[1] = {{twoMicrophones.at(1)}, {}};
    SettingsFixture fixture({}, &held);
    fixture.show(); // the first listing
    QVERIFY(eventually([&] { return held.calls == 1; }));
    // Starts a second listing while the first is still held, which leaves two under way at once.
    QTest::mouseClick(fixture.page().refreshButton(), Qt::LeftButton);
    QVERIFY(eventually([&] { return held.calls == 2; }));

    // Lets them go in reverse order: the newer answer arrives first and is shown.
    held.letGo(1);
    QVERIFY(eventually([&] { return fixture.view().microphones().inputDevices().size() == 1; }));
    QCOMPARE(fixture.view().microphones().inputDevices().at(0).name, u"Built-in Mic"_s);
    held.letGo(0);
    // The older answer arrives last. If the latest arrival won instead of the latest request, the
    // USB headset would now replace the built-in microphone.
    QVERIFY(eventually([&] { return held.answered == 2; }));
    SettingsFixture::settle();
    // A late result reaches the window through the event loop, so the test gives it time to arrive
    // before claiming that it was dropped.
    QTest::qWait(50);
    SettingsFixture::settle();
    QCOMPARE(fixture.view().microphones().inputDevices().at(0).name, u"Built-in Mic"_s);
}

void TestSettingsWindow::microphonePickerOpensWithItsListing()
{
    HeldAudioSourceDirectory held;
    // The first listing is empty and the second has two devices, so a picker opened from the first
    // would be seen by its missing rows.
    held.answers[0] = {{}, {}};
    held.answers[1] = {twoMicrophones, {}};
    SettingsFixture fixture({}, &held);
    fixture.show();
    held.letGo(0);
    QVERIFY(eventually([&] { return held.answered == 1; }));

    QTest::mouseClick(fixture.page().microphoneButton(), Qt::LeftButton);
    QVERIFY(eventually([&] { return held.calls == 2; }));
    SettingsFixture::settle();
    // The press has started a new listing, but the picker stays closed until that listing answers.
    // Opening earlier would show old rows and change size under the pointer.
    QVERIFY(!fixture.view().openPicker());
    held.letGo(1);
    QVERIFY(eventually([&] { return fixture.view().openPicker() != nullptr; }));
    auto* picker = qobject_cast<MicrophonePicker*>(fixture.view().openPicker());
    QVERIFY(picker);
    // Two devices make three rows, because the list begins with one row that is not a device.
    QCOMPARE(picker->list()->rows().rowCount(), 3);
    // The height follows from the row count: 8 + 102 + 2 + 8 = 120 for three rows of 34. A card
    // measured before the listing came would be shorter.
    QCOMPARE(picker->cardSize().height(), 8 + 3 * 34 + 2 + 8);
    QVERIFY(fixture.window().screen()->availableGeometry().contains(picker->cardGeometry()));

    // A choice stores the uid and closes; the button follows at once.
    picker->list()->scrollTo(picker->list()->rows().index(2, 0));
    // Emits the list's own signal in place of a click on a row. Store and button are checked
    // straight after it, with no event loop between, so both must be updated within the signal.
    emit picker->list()->chosen(u"usb-headset"_s);
    QCOMPARE(fixture.settings().preferredInputUID(), u"usb-headset"_s);
    QCOMPARE(fixture.page().microphoneButton()->text(), u"USB Headset"_s);
    // Closing is allowed to take time, unlike the stored choice, so it is awaited.
    QVERIFY(eventually([&] { return !fixture.view().openPicker(); }));
}

void TestSettingsWindow::deviceNamesArePlainText()
{
    // Holds three traps in one name: tags that rich text would swallow, a "%1" that `QString::arg`
    // would fill in and an entity that markup would decode.
    const QString name = u"<b>Mic</b> %1 &amp;"_s;
    SettingsFixture fixture;
    fixture.directory.listing = {{{7, u"hostile"_s, name, false, false}}, {}};
    fixture.settings().setPreferredInputUID(u"hostile"_s);
    fixture.show();
    SettingsFieldButton* button = fixture.page().microphoneButton();
    QVERIFY(eventually([&] { return button->text() == name; }));
    // `text()` is the full name and `shownText()` what the button displays. They are equal as long
    // as the name fits.
    QCOMPARE(button->shownText(), name);

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(eventually([&] { return fixture.view().openPicker() != nullptr; }));
    auto* picker = qobject_cast<MicrophonePicker*>(fixture.view().openPicker());
    // Row 0 is the one that is not a device, so the single listed device sits at 1.
    QCOMPARE(picker->list()->rows().item(1)->text(), name);

    // A name too long for the button shows on one line, cut short.
    const QString longName = QString(u"Very long microphone name "_s).repeated(8);
    fixture.directory.listing = {{{7, u"hostile"_s, longName, false, false}}, {}};
    // Lists again with the window open. The uid is unchanged, so the button must take up the new
    // name for the same device.
    fixture.view().refreshInputDevices();
    QVERIFY(eventually([&] { return button->text() == longName; }));
    // The 26 characters repeated 8 times make 208, too many for the button. The full name stays in
    // `text()` and just the displayed one ends in an ellipsis.
    QVERIFY(button->shownText().endsWith(QChar(0x2026)));
    // An unchanged height of 38 shows that the name was cut and not wrapped to a second line.
    QCOMPARE(button->height(), 38);
}

// The watch reads at once and then every 500 ms for 15 s, so without a grant it makes 30 reads, at
// 0, 500 and so on up to 14500 ms.
void TestSettingsWindow::accessibilityWatch_data()
{
    QTest::addColumn<int>("grantedAfterMs");
    QTest::addColumn<int>("reads");
    QTest::addColumn<int>("lastReadMs");
    QTest::newRow("never granted") << -1 << 30 << 14500;
    // The reads at 0 and 500 ms come before the grant at 750 ms. The third, at 1000 ms, sees it
    // and ends the watch.
    QTest::newRow("granted before the third read") << 750 << 3 << 1000;
    QTest::newRow("already granted") << 0 << 1 << 0;
}

void TestSettingsWindow::accessibilityWatch()
{
    QFETCH(int, grantedAfterMs);
    QFETCH(int, reads);
    QFETCH(int, lastReadMs);

    SettingsFixture fixture;
    fixture.show();
    // Set after `show`, so the view still holds the answer it read while opening. Even the row
    // that is granted from the start has to learn it from the watch.
    fixture.trust.setTrusted(grantedAfterMs == 0);
    QList<int> readTimes;
    const int before = fixture.trust.reads;
    // The signal comes with each read and not just when the answer changes, which is why the
    // number of recorded times can be compared with the number of reads even when access is never
    // granted.
    connect(&fixture.view(), &SettingsView::accessibilityGrantedChanged, this,
            [&] { readTimes.append(int(fixture.clock().monotonic() / 1ms)); });
    const int start = int(fixture.clock().monotonic() / 1ms);

    fixture.view().watchAccessibilityPermission();
    if (grantedAfterMs > 0) {
        fixture.clock().advance(std::chrono::milliseconds(grantedAfterMs));
        fixture.trust.setTrusted(true);
    }
    // Twice the length of the watch, so a read after the grant or after the 15 s would be counted.
    fixture.clock().advance(30s);
    QCOMPARE(fixture.trust.reads - before, reads);
    QCOMPARE(readTimes.size(), reads);
    QCOMPARE(readTimes.last() - start, lastReadMs);
    // A grant time of -1 stands for never, so 0 and above expect access. The two lines on the page
    // must show opposite states.
    QCOMPARE(fixture.view().accessibilityGranted(), grantedAfterMs >= 0);
    QCOMPARE(fixture.page().accessibilityGrantedLine()->isVisible(), grantedAfterMs >= 0);
    QCOMPARE(fixture.page().accessibilityMissingLine()->isVisible(), grantedAfterMs < 0);
}

// Each call starts a watch of its own with its full 15 s. The second neither replaces nor shortens
// the first, and closing the window stops neither.
void TestSettingsWindow::theWatchOutlivesClosingAndPressesAddUp()
{
    SettingsFixture fixture;
    fixture.show();
    const int before = fixture.trust.reads;
    fixture.view().watchAccessibilityPermission();
    fixture.clock().advance(1s);
    fixture.view().watchAccessibilityPermission();
    // With the setting untouched, closing hides the window, as the next check confirms. The watch
    // has to go on because the user may be in the desktop's own settings at that moment.
    fixture.window().close();
    QVERIFY(!fixture.window().isVisible());
    fixture.clock().advance(30s);
    // Two watches of 30 reads each give 60. A restart at 1 s would give 32, and stopping on close
    // fewer still.
    QCOMPARE(fixture.trust.reads - before, 60);
}

void TestSettingsWindow::enableAccessibility_data()
{
    QTest::addColumn<bool>("granted");
    QTest::addColumn<int>("requests");
    // Access is given after the window has opened, so the button is still there to press. The
    // press must look again before it asks, or the user would be asked for something already
    // given.
    QTest::newRow("granted meanwhile: no request") << true << 0;
    QTest::newRow("missing: asked once") << false << 1;
}

void TestSettingsWindow::enableAccessibility()
{
    QFETCH(bool, granted);
    QFETCH(int, requests);
    SettingsFixture fixture;
    fixture.show();
    QVERIFY(fixture.page().enableAccessibilityButton()->isVisible());
    fixture.trust.setTrusted(granted);

    QTest::mouseClick(fixture.page().enableAccessibilityButton(), Qt::LeftButton);
    // The request is counted right after the click, so it is made within the press itself.
    QCOMPARE(fixture.trust.requests, requests);
    // The watch's first read already sees it: the user who is asked allows it.
    QVERIFY(fixture.view().accessibilityGranted());
    QVERIFY(fixture.page().accessibilityGrantedLine()->isVisible());
    QVERIFY(!fixture.page().accessibilityMissingLine()->isVisible());
    // Once access is seen the watch ends: 20 s later the count of reads is still the same.
    const int reads = fixture.trust.reads;
    fixture.clock().advance(20s);
    QCOMPARE(fixture.trust.reads, reads);
}

void TestSettingsWindow::activationReadsAccessibilityAgain()
{
    SettingsFixture fixture;
    fixture.show();
    QVERIFY(!fixture.view().accessibilityGranted());

    // Access given in the desktop's settings; the window sees it when the app
    // is active again, not before. (Offscreen windows never lose the focus, so
    // the application's report stands in for the user coming back.)
    fixture.trust.setTrusted(true);
    const int reads = fixture.trust.reads;
    // Going inactive must not trigger a read. The counter is checked along with the state, since a
    // read that was made but ignored would leave the state unchanged.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    QCOMPARE(fixture.trust.reads, reads);
    QVERIFY(!fixture.view().accessibilityGranted());
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    // One activation makes exactly one read and starts no watch.
    QCOMPARE(fixture.trust.reads, reads + 1);
    QVERIFY(fixture.view().accessibilityGranted());
    QVERIFY(fixture.page().accessibilityGrantedLine()->isVisible());
}

// Each row names one setting to change and its new value. The test body picks its branch by the
// name, so a new name needs a branch there or the row checks nothing.
void TestSettingsWindow::rorevPage_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("value");

    // The value is the word count followed by the seconds. Fifty seconds without a word show no
    // usage row, so the words decide and not the time.
    QTest::newRow("no words, 50 s: no usage row") << u"usage"_s << u"0 50"_s;
    QTest::newRow("one word: usage row") << u"usage"_s << u"1 50"_s;
    QTest::newRow("no shortcut error") << u"shortcutError"_s << QString();
    QTest::newRow("shortcut error") << u"shortcutError"_s
                                    << u"This shortcut is already used by the desktop or another app. Choose another "
                                       u"one."_s;
    QTest::newRow("automatic language") << u"language"_s << QString();
    // An unknown code looks like automatic detection on the button, but it is still a stored
    // language, so the lock row stays enabled.
    QTest::newRow("a code the table lacks") << u"language"_s << u"xx"_s;
    QTest::newRow("Danish") << u"language"_s << u"da"_s;
    QTest::newRow("lock on") << u"lock"_s << u"on"_s;
    QTest::newRow("lock off") << u"lock"_s << u"off"_s;
    QTest::newRow("music pause") << u"music"_s << u"pause"_s;
    QTest::newRow("music lower") << u"music"_s << u"lower"_s;
    QTest::newRow("music keep") << u"music"_s << u"keep"_s;
    QTest::newRow("caret mark with live typing off") << u"autoInsert"_s << u"off"_s;
    QTest::newRow("panel at bottom right") << u"anchor"_s << u"bottomRight"_s;
}

void TestSettingsWindow::rorevPage()
{
    QFETCH(QString, change);
    QFETCH(QString, value);

    // Usage totals are written before the fixture is built, so the store loads them at start and
    // the page has its usage row, or none, from the first show.
    QJsonObject defaults;
    if (change == u"usage"_s) {
        defaults.insert(u"usage.totalWords"_s, value.split(u' ').at(0).toInt());
        defaults.insert(u"usage.totalSeconds"_s, value.split(u' ').at(1).toDouble());
    }
    SettingsFixture fixture({}, nullptr, defaults);
    SettingsStore& settings = fixture.settings();
    fixture.show();
    RorevPage& page = fixture.page();

    if (change == u"usage"_s) {
        const bool shown = value.startsWith(u'1');
        QCOMPARE(page.usageSlot()->isVisible(), shown);
        QCOMPARE(page.usageRow() != nullptr, shown);
        // The shortcut section's card comes first, 36 from the top, when there is no usage row.
        auto* shortcut = static_cast<GridFrame*>(page.layout()->itemAt(1)->widget());
        // The frame is drawn inside its widget, so its position on the page is the widget's plus
        // the frame's offset. The comparison works both ways: at the top padding without a usage
        // row, and anywhere else with one.
        QCOMPARE(shortcut->y() + shortcut->frameRect().top() == SettingsView::pagePadding.top(), !shown);
        QCOMPARE(shortcut->x() + shortcut->frameRect().left(), SettingsView::pagePadding.left());
        if (shown) {
            // The usage row lies inside a slot and not directly on the page, so its frame is
            // mapped to page coordinates before it is compared.
            QCOMPARE(page.usageRow()->mapTo(&page, page.usageRow()->frameRect().topLeft()).y(),
                     SettingsView::pagePadding.top());
            // The last row of the upper frame is part of that frame, hence the extra 1: a last row
            // at 99 and a next frame at 110 leave 10 between them.
            QCOMPARE(shortcut->y() + shortcut->frameRect().top()
                         - page.usageRow()->mapTo(&page, page.usageRow()->frameRect().bottomLeft()).y() - 1,
                     SettingsView::pageSpacing);
        }
    } else if (change == u"shortcutError"_s) {
        settings.setShortcutError(value);
        SettingsFixture::settle();
        // Without an error the label is hidden and not just empty, so that it takes no room in the
        // card.
        QCOMPARE(page.shortcutError()->isVisible(), !value.isEmpty());
        if (!value.isEmpty()) {
            QCOMPARE(page.shortcutError()->text(), value);
            QCOMPARE(page.shortcutError()->textFormat(), Qt::PlainText);
            QCOMPARE(page.shortcutError()->palette().color(QPalette::WindowText), TamsoPalette::crimson());
            // The recorder's lower edge is mapped into the coordinates of the label's parent,
            // since `geometry()` is relative to the parent. The message has to sit between the
            // recorder and the divider.
            QVERIFY(page.shortcutError()->geometry().top()
                    > page.shortcutRecorder()
                          ->mapTo(page.shortcutError()->parentWidget(), QPoint(0, page.shortcutRecorder()->height()))
                          .y());
            QVERIFY(page.shortcutError()->geometry().bottom() < page.shortcutDivider()->geometry().top());
        }
    } else if (change == u"language"_s) {
        settings.setPreferredLanguageCode(value);
        SettingsFieldButton* button = page.languageButton();
        if (value == u"da"_s) {
            QCOMPARE(button->text(), u"Danish"_s);
            // The flag goes by country and not by language: Danish is `da` as a language and `dk`
            // as a country.
            QCOMPARE(button->countryCode(), u"dk"_s);
        } else {
            QCOMPARE(button->text(), u"Automatic detection"_s);
            QVERIFY(button->countryCode().isEmpty());
            QCOMPARE(button->glyph(), TamsoGlyph::Globe);
        }
        // There is nothing to lock without a language, so the row is enabled by any stored code,
        // the unknown `xx` included.
        QCOMPARE(page.languageLockRow()->isEnabled(), !value.isEmpty());
    } else if (change == u"lock"_s) {
        // A language is chosen first, because the lock has no meaning under automatic detection
        // and goes off with it.
        settings.setPreferredLanguageCode(u"de"_s);
        settings.setLanguageLock(value == u"on"_s);
        QCOMPARE(page.languageLockRow()->isOn(), value == u"on"_s);
        QCOMPARE(page.languageLockRow()->detail(),
                 value == u"on"_s ? u"Strongly restricts recognition to this language."_s
                                  : u"The selected language is a hint; speech may still switch languages."_s);
    } else if (change == u"music"_s) {
        const QHash<QString, QString> descriptions {
            {u"pause"_s, u"Music and Spotify pause when dictation starts and play again when it ends."_s},
            {u"lower"_s, u"The player drops to a quarter of its volume while you speak and comes back up afterwards. "
                         u"Focus music stays on."_s},
            {u"keep"_s, u"Your music is never touched."_s},
        };
        // The list repeats the order of the segments, so the position of the value is also the
        // segment to press. For `keep` at 2 the first press goes to (2 + 1) % 3 = 0, which is a
        // different option.
        const int index = QStringList {u"pause"_s, u"lower"_s, u"keep"_s}.indexOf(value);
        // Away from it first, so that each option is a change.
        page.musicControl()->activateSegment((index + 1) % 3);
        page.musicControl()->activateSegment(index);
        QCOMPARE(settings.musicWhileDictating().rawValue(), value);
        QCOMPARE(page.musicDescription()->text(), descriptions.value(value));
    } else if (change == u"autoInsert"_s) {
        settings.setAutoInsert(false);
        QVERIFY(!page.autoInsertRow()->isOn());
        // The caret mark does not depend on live typing, so its row must stay usable when
        // automatic insertion is off.
        QVERIFY(page.caretGlowRow()->isEnabled());
        // The Accessibility line stays whatever automatic insertion says.
        QVERIFY(page.accessibilityMissingLine()->isVisible());
    } else if (change == u"anchor"_s) {
        // Cells count from 0, and the one at 5 is the bottom right, which the stored value and the
        // tooltip both confirm.
        AnchorCell* cell = page.anchorPicker()->cells().at(5);
        QTest::mouseClick(cell, Qt::LeftButton);
        QCOMPARE(settings.overlayAnchor().rawValue(), value);
        QVERIFY(cell->isChecked());
        QCOMPARE(cell->toolTip(), u"Bottom right"_s);
        QVERIFY(page.anchorPicker()->isVisible());
        // Written through to defaults.json at once.
        QFile file(fixture.disk.folder.filePath(u"defaults.json"_s));
        // The file is opened right after the click, without letting the event loop run, so a
        // delayed write would fail here.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value(u"overlay.anchor"_s).toString(), value);
    }
}

void TestSettingsWindow::languagePickerWritesTheStore()
{
    SettingsFixture fixture;
    fixture.settings().setPreferredLanguageCode(u"de"_s);
    fixture.settings().setLanguageLock(true);
    fixture.show();

    QTest::mouseClick(fixture.page().languageButton(), Qt::LeftButton);
    // This picker needs no device listing, so it is there as soon as the click returns, unlike the
    // microphone picker.
    auto* picker = qobject_cast<LanguagePicker*>(fixture.view().openPicker());
    QVERIFY(picker);
    QVERIFY(QTest::qWaitForWindowExposed(picker));
    QCOMPARE(picker->searchField()->text(), QString());
    QVERIFY(fixture.window().screen()->availableGeometry().contains(picker->cardGeometry()));
    // Escape: nothing changes.
    QTest::keyClick(picker->searchField(), Qt::Key_Escape);
    // Language and lock were set to something other than the defaults, so an Escape that stored an
    // empty choice would show here.
    QCOMPARE(fixture.settings().preferredLanguageCode(), u"de"_s);
    QVERIFY(eventually([&] { return !fixture.view().openPicker(); }));

    // "Automatic detection" stores "" and with it the lock goes off.
    QTest::mouseClick(fixture.page().languageButton(), Qt::LeftButton);
    // The first picker has closed, so the pointer must be fetched again. The old one may no longer
    // be used.
    picker = qobject_cast<LanguagePicker*>(fixture.view().openPicker());
    QVERIFY(picker);
    emit picker->list()->chosen(QString());
    QCOMPARE(fixture.settings().preferredLanguageCode(), QString());
    // The lock was on until now and nothing else turned it off, so storing the empty code has to
    // clear it too. Otherwise it would come back with the next language chosen.
    QVERIFY(!fixture.settings().languageLock());
    QVERIFY(!fixture.page().languageLockRow()->isEnabled());
    QCOMPARE(fixture.page().languageButton()->text(), u"Automatic detection"_s);
    QVERIFY(eventually([&] { return !fixture.view().openPicker(); }));
}

// New usage numbers arrive while the user is in the middle of something. The test opens a picker,
// scrolls and starts recording a shortcut, then records usage and checks that just the usage row
// was replaced.
void TestSettingsWindow::aUsageUpdateKeepsWhatTheUserIsDoing()
{
    SettingsFixture fixture;
    // Recorded before the show, so that a usage row exists and the later update has something to
    // replace.
    fixture.settings().recordUsage(120, 60);
    fixture.show();
    TamsoScrollView* scroll = fixture.view().pageScroll(SettingsTab::Dictation);
    scroll->verticalScrollBar()->setValue(200);
    QTest::mouseClick(fixture.page().languageButton(), Qt::LeftButton);
    // A QPointer turns null when its object is deleted, so the last check can tell a picker that
    // survived from one that was destroyed.
    QPointer<QWidget> picker = fixture.view().openPicker();
    QVERIFY(picker);
    // Hiding keeps the picker object alive, where closing it might not.
    picker->hide(); // the recorder takes the clicks now
    ShortcutRecorder* recorder = fixture.page().shortcutRecorder();
    QTest::mouseClick(recorder, Qt::LeftButton);
    QVERIFY(recorder->isRecording());
    // Kept to prove the replacement: the old row must be gone afterwards, while the page and the
    // recorder remain the same objects.
    QPointer<UsageStatsRow> before = fixture.page().usageRow();
    QPointer<RorevPage> page = &fixture.page();

    fixture.settings().recordUsage(30, 12);
    SettingsFixture::settle();
    QVERIFY(recorder->isRecording());
    // Rebuilding the page would send the scroll position back to the top, and a new recorder would
    // have lost its recording.
    QCOMPARE(scroll->verticalScrollBar()->value(), 200);
    QCOMPARE(fixture.page().shortcutRecorder(), recorder);
    QCOMPARE(page.data(), &fixture.page());
    // The old row has been deleted and not merely hidden, and the next check finds its successor
    // in place.
    QVERIFY(!before);
    QVERIFY(fixture.page().usageRow());
    QVERIFY(picker);
}

TAMSO_TEST_MAIN(TestSettingsWindow)
#include "TestSettingsWindow.moc"

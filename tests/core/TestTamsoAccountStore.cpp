/*
 * Drives the account sign-in from opening the web page to the token in the keychain and the e-mail
 * in the user defaults, along with its failures and unlinking. Each test first puts stored values
 * in place, then calls start(), which builds the settings store and the account store over them.
 * It then calls connect() and plays the browser's part: a callback, a cancel, an error or silence.
 * Results are compared as one snapshot of stored values and visible state, so a side effect
 * elsewhere shows up too. Time comes from a virtual clock and moves only when a test advances it.
 */
#include "DefaultsValueTesting.h"
#include "TestMain.h"
#include "XdgOpenStub.h"
#include "core/KeychainAccount.h"
#include "core/KeychainError.h"
#include "core/KeychainStore.h"
#include "core/SettingsStore.h"
#include "core/TamsoAccountStore.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/FakeWebAuthSession.h"
#include "platform/fake/InMemoryUserDefaults.h"
#include "platform/fake/VirtualClock.h"
#include "platform/linux/desktop/XdgOpenWebAuthSession.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using Stored = std::optional<DefaultsValue>;

namespace {

// Both page addresses below are made from this host, which the store receives through AppInfo.
const QString makerHost = u"tamso.example.test"_s;
const QUrl signInPage(u"https://tamso.example.test/voice/connect"_s);
const QUrl signUpPage(u"https://tamso.example.test/signup?next=/voice/connect"_s);

const QString opening = u"Opening Tamso\u2026"_s;
const QString couldNotOpen = u"Could not open Tamso sign-in."_s;
const QString cancelled = u"Connection cancelled."_s;
const QString notCompleted = u"Tamso account connection did not complete."_s;

// The account linked before each test: "vdk_" and 36 more characters.
const QString oldToken = u"vdk_oooooooooooooooooooooooooooooooooooo"_s;
const QString oldEmail = u"old@example.test"_s;

// A link code of "vdk_" and `length` - 4 more characters.
QString code(int length, QChar fill = u'x')
{
    // The length includes the four characters of the prefix: code(40) is "vdk_" and 36 times x. It
    // must be at least 4.
    return u"vdk_"_s + QString(length - 4, fill);
}

QUrl callback(const QString& query)
{
    // A null query leaves the question mark out, while an empty one gives a URL ending in "?". The
    // rows "no query" and "empty query" depend on the difference.
    return QUrl(u"dedezuvezi://connected"_s + (query.isNull() ? QString() : u'?' + query));
}

// Everything a sign-in may change, to compare before and after.
struct AccountState
{
    // Read straight from the secret store, whereas hasEndpointToken is what the settings store
    // believes. Keeping both reveals a state where the two disagree.
    std::optional<QByteArray> storedToken;
    bool hasEndpointToken = false;
    // The raw stored value; email is what the account store reports. An absent key is empty here
    // and not an empty string.
    Stored storedEmail;
    QString email;
    bool isSignedIn = false;
    bool isBusy = false;
    QString message;
    bool messageIsError = false;

    // The defaulted comparison takes in every member, so a new one is checked at once. It has to
    // be added to toString by hand to show up in failure messages.
    friend bool operator==(const AccountState&, const AccountState&) = default;
};

// QCOMPARE finds this overload through the argument's namespace and prints its text when two
// snapshots differ.
char* toString(const AccountState& state)
{
    const QByteArray text = "token " + state.storedToken.value_or("(none)")
                            + (state.hasEndpointToken ? "" : " (not held)") + ", e-mail "
                            + describe(state.storedEmail.value_or(u"(none)"_s)) + " / \"" + state.email.toUtf8() + '"'
                            + (state.isSignedIn ? ", signed in" : "") + (state.isBusy ? ", busy" : "") + ", message \""
                            + state.message.toUtf8() + '"' + (state.messageIsError ? " (error)" : "");
    // QTest releases the text with delete[], so it has to be a copy made by qstrdup and not a
    // pointer into the local array.
    return qstrdup(text.constData());
}

} // namespace

class TestTamsoAccountStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emailMovesFromTheLegacyKeyOnce_data();
    void emailMovesFromTheLegacyKeyOnce();
    void connectOpensTheSignInPage_data();
    void connectOpensTheSignInPage();
    void connectTwiceOpensOneSession();
    void callbackLinksTheAccount_data();
    void callbackLinksTheAccount();
    void signInEndsWithoutLinking_data();
    void signInEndsWithoutLinking();
    void keychainRefusingTheTokenShowsItsError();
    void unlinkWhileTheTokenIsStoredStaysUnlinked();
    void pendingSignInEndsAfterTenMinutes();
    void strayCallbacksChangeNothing_data();
    void strayCallbacksChangeNothing();
    void disconnectUnlinks_data();
    void disconnectUnlinks();
    void openCreateAccountOpensTheSignUpPage();
    void signInThroughXdgOpen_data();
    void signInThroughXdgOpen();

private:
    // Builds the settings store and the account store over what is stored now,
    // as at a start of the app.
    void start(WebAuthSession* browser = nullptr);
    void linkOldAccount();
    AccountState state() const;

    // Members are destroyed in reverse order. The stores stand last because they are built on the
    // objects above them and must go first.
    std::unique_ptr<InMemoryUserDefaults> m_defaults;
    std::unique_ptr<FakeSecretStore> m_secrets;
    std::unique_ptr<KeychainStore> m_keychain;
    std::unique_ptr<FakeLoginItems> m_loginItems;
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<FakeWebAuthSession> m_browser;
    // Handed to the account store in start(), so a test that needs another host changes it before
    // that call.
    AppInfo m_app;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<TamsoAccountStore> m_store;
};

void TestTamsoAccountStore::init()
{
    // Runs before each row as well as each test, so no row sees what an earlier one stored.
    m_defaults = std::make_unique<InMemoryUserDefaults>();
    m_secrets = std::make_unique<FakeSecretStore>();
    m_keychain = std::make_unique<KeychainStore>(*m_secrets);
    m_loginItems = std::make_unique<FakeLoginItems>();
    m_clock = std::make_unique<VirtualClock>();
    m_browser = std::make_unique<FakeWebAuthSession>();
    // Back to defaults, because connectOpensTheSignInPage puts other hosts in it.
    m_app = AppInfo {};
    m_app.makerHost = makerHost;
}

void TestTamsoAccountStore::cleanup()
{
    // The account store works on the settings store, and both work on the fakes that the next
    // init() replaces. They have to go in this order before that happens.
    m_store.reset();
    m_settings.reset();
}

void TestTamsoAccountStore::start(WebAuthSession* browser)
{
    // A second start() in one test replaces the settings store, so the account store built on the
    // old one goes first.
    m_store.reset();
    m_settings = std::make_unique<SettingsStore>(*m_defaults, *m_keychain, *m_loginItems, QString(), nullptr);
    // Null selects the fake browser. A session passed in by the caller must outlive m_store.
    m_store =
        std::make_unique<TamsoAccountStore>(*m_settings, *m_defaults, browser ? *browser : *m_browser, *m_clock, m_app);
}

void TestTamsoAccountStore::linkOldAccount()
{
    // Written beneath the stores, which were not told of it. Call this before start(), so that the
    // account is found as if left by an earlier run.
    m_secrets->seed(KeychainAccount::endpointToken, oldToken.toUtf8());
    m_defaults->set(TamsoAccountStore::emailKey, oldEmail);
}

AccountState TestTamsoAccountStore::state() const
{
    // Needs start() to have run, since it reads both stores.
    return AccountState {
        .storedToken = m_secrets->item(KeychainAccount::endpointToken),
        .hasEndpointToken = m_settings->hasEndpointToken(),
        .storedEmail = m_defaults->object(TamsoAccountStore::emailKey),
        .email = m_store->email(),
        .isSignedIn = m_store->isSignedIn(),
        .isBusy = m_store->isBusy(),
        .message = m_store->message(),
        .messageIsError = m_store->messageIsError(),
    };
}

void TestTamsoAccountStore::emailMovesFromTheLegacyKeyOnce_data()
{
    QTest::addColumn<Stored>("before");
    QTest::addColumn<Stored>("legacyBefore");
    QTest::addColumn<Stored>("after");
    QTest::addColumn<Stored>("legacyAfter");

    const Stored none;
    const Stored a = u"a@example.test"_s;
    const Stored b = u"b@example.test"_s;
    QTest::newRow("legacy only") << none << a << a << none;
    // With both keys present the new one wins, and the legacy value is neither used nor deleted.
    QTest::newRow("both: the legacy key stays") << b << a << b << a;
    QTest::newRow("neither") << none << none << none << none;
    // Only a string is moved. A value of another type stays under the legacy key and gives no
    // e-mail.
    QTest::newRow("legacy not a string") << none << Stored(true) << none << Stored(true);
    // A value of the wrong type under the new key counts as missing, so the legacy e-mail replaces
    // it.
    QTest::newRow("new key not a string") << Stored(7) << a << a << none;
    // An empty string is moved like any other, but the user isn't signed in with it.
    QTest::newRow("empty legacy string") << none << Stored(u""_s) << Stored(u""_s) << none;
}

void TestTamsoAccountStore::emailMovesFromTheLegacyKeyOnce()
{
    QFETCH(Stored, before);
    QFETCH(Stored, legacyBefore);
    QFETCH(Stored, after);
    QFETCH(Stored, legacyAfter);

    const QString legacyKey = u"lurvet.accountEmail"_s;
    if (before)
        m_defaults->set(TamsoAccountStore::emailKey, *before);
    if (legacyBefore)
        m_defaults->set(legacyKey, *legacyBefore);
    // With a token always present, whether the user is signed in depends on the e-mail alone.
    m_secrets->seed(KeychainAccount::endpointToken, oldToken.toUtf8());

    // A missing value or one that isn't a string reads as an empty e-mail. The type is checked
    // first because std::get throws on the wrong one.
    const QString email = after && after->isString() ? std::get<QString>(after->storage()) : QString();
    start();
    QCOMPARE(m_defaults->object(TamsoAccountStore::emailKey), after);
    QCOMPARE(m_defaults->object(legacyKey), legacyAfter);
    QCOMPARE(m_store->email(), email);
    QCOMPARE(m_store->isSignedIn(), !email.isEmpty());
    QCOMPARE(m_store->isBusy(), false);
    QCOMPARE(m_store->message(), QString());
    QCOMPARE(m_store->messageIsError(), false);

    // The next start finds nothing left to move.
    const int writes = m_defaults->writeCount();
    start();
    QCOMPARE(m_defaults->writeCount() - writes, 1); // the settings store's retired key
    QCOMPARE(m_defaults->object(TamsoAccountStore::emailKey), after);
    QCOMPARE(m_defaults->object(legacyKey), legacyAfter);
    QCOMPARE(m_store->email(), email);
}

void TestTamsoAccountStore::connectOpensTheSignInPage_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("browserOpens");
    QTest::addColumn<QList<QUrl>>("openedPages");
    QTest::addColumn<bool>("isBusy");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("messageIsError");

    QTest::newRow("opened") << makerHost << true << QList {signInPage} << true << opening << false;
    // The fake records the page even when it refuses to open it, so the page is listed though no
    // sign-in starts.
    QTest::newRow("browser refuses") << makerHost << false << QList {signInPage} << false << couldNotOpen << true;
    QTest::newRow("host with a port") << u"127.0.0.1:8443"_s << true
                                      << QList {QUrl(u"https://127.0.0.1:8443/voice/connect"_s)} << true << opening
                                      << false;
    // The blank makes the host invalid, so there is no address to open. The store then stays idle
    // and shows no message, not even an error.
    QTest::newRow("no valid page: nothing happens")
        << u"tamso example"_s << true << QList<QUrl>() << false << QString() << false;
}

void TestTamsoAccountStore::connectOpensTheSignInPage()
{
    QFETCH(QString, host);
    QFETCH(bool, browserOpens);
    QFETCH(QList<QUrl>, openedPages);
    QFETCH(bool, isBusy);
    QFETCH(QString, message);
    QFETCH(bool, messageIsError);

    m_app.makerHost = host;
    // Like the host, this is set before connect(), which asks the browser at once.
    m_browser->refuseToOpen = !browserOpens;
    start();
    m_store->connect();

    QCOMPARE(m_browser->openedPages, openedPages);
    QCOMPARE(m_browser->isPending(), isBusy);
    // The session is told the scheme on which to expect the answer, and has none once nothing is
    // pending.
    QCOMPARE(m_browser->callbackScheme(), isBusy ? u"dedezuvezi"_s : QString());
    QCOMPARE(m_store->isBusy(), isBusy);
    QCOMPARE(m_store->message(), message);
    QCOMPARE(m_store->messageIsError(), messageIsError);
    // Only a sign-in that started waits for its time-out.
    QCOMPARE(m_clock->pendingCount(), isBusy ? 1 : 0);

    // A refused start leaves the way open for the next attempt.
    if (!browserOpens) {
        m_browser->refuseToOpen = false;
        m_store->connect();
        QVERIFY(m_store->isBusy());
        QCOMPARE(m_store->message(), opening);
        // The refused page and the new one, both recorded by the fake.
        QCOMPARE(m_browser->openedPages.size(), 2);
    }
}

void TestTamsoAccountStore::connectTwiceOpensOneSession()
{
    start();
    // The spies are attached after start(), so they count only what the two connect() calls cause.
    QSignalSpy busy(m_store.get(), &TamsoAccountStore::isBusyChanged);
    QSignalSpy message(m_store.get(), &TamsoAccountStore::messageChanged);

    m_store->connect();
    m_store->connect();

    QCOMPARE(m_browser->openedPages, QList {signInPage});
    QCOMPARE(m_store->isBusy(), true);
    QCOMPARE(m_store->message(), opening);
    // The second call is ignored while the first is pending. A second session or time-out could
    // otherwise end the sign-in that the user is still completing.
    QCOMPARE(busy.size(), 1);
    QCOMPARE(message.size(), 1);
    QCOMPARE(m_clock->pendingCount(), 1);
}

void TestTamsoAccountStore::callbackLinksTheAccount_data()
{
    QTest::addColumn<QString>("query"); // null: no query at all
    QTest::addColumn<QString>("token"); // empty: nothing linked, the old account stays
    QTest::addColumn<QString>("email");

    const QString valid = code(40);
    const QString other = code(40, u'y');
    // An empty token marks the rows in which the callback must be refused and the old account
    // kept.
    const QString failed;
    // 40 characters with the prefix is the shortest code accepted; the next row has 39.
    QTest::newRow("code of 40") << u"code=%1&email=new@example.test"_s.arg(valid) << valid << u"new@example.test"_s;
    QTest::newRow("code of 39") << u"code=%1&email=new@example.test"_s.arg(code(39)) << failed << failed;
    QTest::newRow("40 without vdk_") << u"code=%1&email=new@example.test"_s.arg(QString(40, u'x')) << failed << failed;
    QTest::newRow("VDK_ in capitals") << u"code=VDK_%1&email=new@example.test"_s.arg(QString(36, u'x')) << failed
                                      << failed;
    // arg() fills the lowest-numbered marker, here %1, so %20 stays in the text as an escaped
    // blank. The code then begins with a blank instead of "vdk_".
    QTest::newRow("leading blank") << u"code=%20%1&email=new@example.test"_s.arg(code(40)) << failed << failed;
    // The length is measured before trimming: 36 characters and 4 blanks make 40 and pass, and the
    // 36 are stored. With 3 blanks, in the next row, it is 39 and fails.
    QTest::newRow("trailing blanks count, then are trimmed")
        << u"code=%1%20%20%20%20&email=new@example.test"_s.arg(code(36)) << code(36) << u"new@example.test"_s;
    QTest::newRow("too short even with its blanks")
        << u"code=%1%20%20%20&email=new@example.test"_s.arg(code(36)) << failed << failed;
    // What is stored goes into a header: line breaks and other controls would add headers of their own.
    QTest::newRow("CR LF inside the code")
        << u"code=%1%0D%0AX-Injected:%20yes&email=new@example.test"_s.arg(valid) << failed << failed;
    QTest::newRow("trailing CR LF") << u"code=%1%0D%0A&email=new@example.test"_s.arg(valid) << failed << failed;
    QTest::newRow("blank inside the code") << u"code=%1%20x&email=new@example.test"_s.arg(valid) << failed << failed;
    QTest::newRow("tab inside the code") << u"code=%1%09x&email=new@example.test"_s.arg(valid) << failed << failed;
    QTest::newRow("DEL inside the code") << u"code=%1%7Fx&email=new@example.test"_s.arg(valid) << failed << failed;
    QTest::newRow("non-ASCII code") << u"code=%1%C3%A9&email=new@example.test"_s.arg(valid) << failed << failed;
    // Both values are needed. Without an e-mail even a valid code is dropped, since isSignedIn()
    // would have nothing to show for the stored token.
    QTest::newRow("e-mail missing") << u"code=%1"_s.arg(valid) << failed << failed;
    QTest::newRow("e-mail empty") << u"code=%1&email="_s.arg(valid) << failed << failed;
    QTest::newRow("e-mail without a value") << u"code=%1&email"_s.arg(valid) << failed << failed;
    QTest::newRow("code missing") << u"email=new@example.test"_s << failed << failed;
    QTest::newRow("code without a value") << u"code&email=new@example.test"_s << failed << failed;
    QTest::newRow("no query") << QString() << failed << failed;
    QTest::newRow("empty query") << u""_s << failed << failed;
    QTest::newRow("two codes: the first")
        << u"code=%1&code=%2&email=new@example.test"_s.arg(valid, other) << valid << u"new@example.test"_s;
    // The first of several codes decides even when it is unusable; a valid second one is not
    // tried. The same holds for the e-mail below.
    QTest::newRow("two codes, the first too short")
        << u"code=%1&code=%2&email=new@example.test"_s.arg(code(39), valid) << failed << failed;
    QTest::newRow("two e-mails: the first")
        << u"email=first@example.test&code=%1&email=second@example.test"_s.arg(valid) << valid
        << u"first@example.test"_s;
    QTest::newRow("two e-mails, the first empty")
        << u"email=&code=%1&email=second@example.test"_s.arg(valid) << failed << failed;
    // Decoded, the code is "vdk_", a plus and 35 times z, 40 characters in all. The length
    // therefore counts decoded characters, and the unknown parameter is ignored.
    QTest::newRow("values are percent-decoded, + is kept")
        << u"code=vdk_%2B%1&email=first%2Blast%40example.test&state=a+b"_s.arg(QString(35, u'z'))
        << u"vdk_+"_s + QString(35, u'z') << u"first+last@example.test"_s;
}

void TestTamsoAccountStore::callbackLinksTheAccount()
{
    QFETCH(QString, query);
    QFETCH(QString, token);
    QFETCH(QString, email);

    // With an account already linked, a refused callback has something to lose, and the comparison
    // shows that it stays.
    linkOldAccount();
    start();
    const AccountState before = state();
    QVERIFY(before.isSignedIn);
    QSignalSpy signedIn(m_store.get(), &TamsoAccountStore::isSignedInChanged);

    m_store->connect();
    m_browser->deliverCallback(callback(query));

    // Starting from the earlier snapshot checks the untouched members as well: no longer busy, and
    // on success no message left over from the opening.
    AccountState expected = before;
    if (token.isEmpty()) {
        expected.message = notCompleted;
        expected.messageIsError = true;
    } else {
        expected.storedToken = token.toUtf8();
        expected.storedEmail = email;
        expected.email = email;
        // The signal comes although the user is signed in both before and after, so listeners also
        // learn of a switch to another account.
        QVERIFY(!signedIn.isEmpty());
    }
    QCOMPARE(state(), expected);
    QVERIFY(!m_browser->isPending());
    // The time-out is cancelled with the sign-in, whether it succeeded or not.
    QCOMPARE(m_clock->pendingCount(), 0);
}

void TestTamsoAccountStore::signInEndsWithoutLinking_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("messageIsError");

    // Cancelling is the user's own choice, so its message isn't marked as an error.
    QTest::newRow("user cancels") << u"cancel"_s << cancelled << false;
    QTest::newRow("browser error") << u"error"_s << notCompleted << true;
    QTest::newRow("time-out") << u"time-out"_s << notCompleted << true;
}

void TestTamsoAccountStore::signInEndsWithoutLinking()
{
    QFETCH(QString, ending);
    QFETCH(QString, message);
    QFETCH(bool, messageIsError);

    linkOldAccount();
    start();
    // Taken before connect(), so it holds the old account and an idle store, which is what each
    // ending has to return to.
    AccountState expected = state();
    m_store->connect();

    // Each branch ends the session in another way. The browser's own error text is not passed on:
    // the user sees the general message.
    if (ending == u"cancel")
        m_browser->userCancels();
    else if (ending == u"error")
        m_browser->fail(u"The page could not be loaded."_s);
    else
        m_clock->advance(TamsoAccountStore::signInTimeout);

    expected.message = message;
    expected.messageIsError = messageIsError;
    QCOMPARE(state(), expected);
    QVERIFY(!m_browser->isPending());
    QCOMPARE(m_clock->pendingCount(), 0);
}

void TestTamsoAccountStore::keychainRefusingTheTokenShowsItsError()
{
    linkOldAccount();
    start();
    AccountState expected = state();
    const SecretStatus refusal {SecretStatus::InteractionNotAllowed, u"The keychain is locked."_s};
    // Only storing fails. Reading still works, so the old account is found at start.
    m_secrets->failWith(FakeSecretStore::Operation::Store, refusal);

    m_store->connect();
    m_browser->deliverCallback(callback(u"code=%1&email=new@example.test"_s.arg(code(40))));

    expected.message = KeychainError(refusal).description();
    expected.messageIsError = true;
    // The e-mail is as before too: it may be written only once the token is stored, or the new
    // address would stand beside the old token.
    QCOMPARE(state(), expected);
    // Pins the text itself, as the line above takes it from the same description() that the store
    // may use.
    QCOMPARE(m_store->message(), u"The keychain is locked."_s);
}

// The keychain takes its time storing the new token (an unlock prompt); the user
// unlinks meanwhile. The unlink has the last word once both are done.
void TestTamsoAccountStore::unlinkWhileTheTokenIsStoredStaysUnlinked()
{
    start();
    m_store->connect();
    // From here on the secret store keeps its answers back. It is called after connect(), so only
    // the work started by the callback waits.
    m_secrets->hold();
    m_browser->deliverCallback(callback(u"code=%1&email=new@example.test"_s.arg(code(40))));
    // Signed in means the token is stored, not merely received.
    QVERIFY(!m_store->isSignedIn());
    m_store->disconnect();
    // Now the storing completes and then the removal. A late completion that wrote the e-mail
    // without checking would link the account again.
    m_secrets->release();

    QCOMPARE(m_secrets->item(KeychainAccount::endpointToken), std::nullopt);
    QVERIFY(!m_settings->hasEndpointToken());
    QCOMPARE(m_store->email(), QString());
    QVERIFY(!m_store->isSignedIn());
    QCOMPARE(m_defaults->object(TamsoAccountStore::emailKey), std::nullopt);
}

void TestTamsoAccountStore::pendingSignInEndsAfterTenMinutes()
{
    start();
    m_store->connect();

    // Written as ten minutes and not as signInTimeout, so a changed constant is noticed. One
    // millisecond earlier the sign-in is still waiting.
    m_clock->advance(10min - 1ms);
    QVERIFY(m_store->isBusy());
    QVERIFY(m_browser->isPending());
    QCOMPARE(m_store->message(), opening);

    m_clock->advance(1ms);
    QVERIFY(!m_store->isBusy());
    QVERIFY(!m_browser->isPending());
    QCOMPARE(m_store->message(), notCompleted);
    QVERIFY(m_store->messageIsError());

    // A completed sign-in leaves no time-out behind to spoil the next outcome.
    m_store->connect();
    m_browser->deliverCallback(callback(u"code=%1&email=new@example.test"_s.arg(code(40))));
    // Twice the time-out, so a timer left running by either attempt would have fired and put its
    // error here.
    m_clock->advance(TamsoAccountStore::signInTimeout * 2);
    QVERIFY(m_store->isSignedIn());
    QCOMPARE(m_store->message(), QString());
    QVERIFY(!m_store->messageIsError());
}

void TestTamsoAccountStore::strayCallbacksChangeNothing_data()
{
    QTest::addColumn<QStringList>("steps");

    // No steps at all: the callback meets a store that was just started.
    QTest::newRow("while idle") << QStringList();
    QTest::newRow("repeated") << QStringList {u"connect"_s, u"callback"_s};
    QTest::newRow("after the time-out") << QStringList {u"connect"_s, u"time-out"_s};
    QTest::newRow("after the user cancelled") << QStringList {u"connect"_s, u"cancel"_s};
    QTest::newRow("after a failed sign-in") << QStringList {u"connect"_s, u"error"_s};
    // The refusal has to be set before connecting, since the browser is asked inside connect().
    QTest::newRow("after the browser refused") << QStringList {u"refuse"_s, u"connect"_s};
    QTest::newRow("after disconnecting") << QStringList {u"connect"_s, u"callback"_s, u"disconnect"_s};
}

void TestTamsoAccountStore::strayCallbacksChangeNothing()
{
    QFETCH(QStringList, steps);

    linkOldAccount();
    start();
    // as_const keeps the range loop from detaching the shared list.
    for (const QString& step : std::as_const(steps)) {
        if (step == u"connect")
            m_store->connect();
        else if (step == u"callback")
            m_browser->deliverCallback(callback(u"code=%1&email=first@example.test"_s.arg(code(40))));
        else if (step == u"time-out")
            m_clock->advance(TamsoAccountStore::signInTimeout);
        else if (step == u"cancel")
            m_browser->userCancels();
        else if (step == u"error")
            m_browser->fail({});
        else if (step == u"refuse")
            m_browser->refuseToOpen = true;
        else if (step == u"disconnect")
            m_store->disconnect();
    }
    // Taken after the steps, so it differs by row: linked, unlinked, or with an error message
    // showing.
    const AccountState before = state();
    const qsizetype pagesBefore = m_browser->openedPages.size();
    QSignalSpy changes(m_store.get(), &TamsoAccountStore::changed);

    // Any page or program can open a URL of the app's scheme.
    m_browser->deliverCallback(callback(u"code=%1&email=intruder@example.test"_s.arg(code(40, u'i'))));
    // Had the callback or an earlier step left a timer behind, it would fire now and change the
    // message.
    m_clock->advance(TamsoAccountStore::signInTimeout);

    QCOMPARE(state(), before);
    // Equal state isn't enough: a signal without a change would make the views refresh for
    // nothing.
    QCOMPARE(changes.size(), 0);
    QCOMPARE(m_browser->openedPages.size(), pagesBefore);
}

void TestTamsoAccountStore::disconnectUnlinks_data()
{
    QTest::addColumn<QString>("before"); // what happened before disconnecting
    QTest::addColumn<bool>("isBusy");
    QTest::addColumn<bool>("messageIsError");

    QTest::newRow("after a failed sign-in") << u"failed"_s << false << true;
    // Unlinking removes the stored account but doesn't end a sign-in in progress, so the store
    // stays busy.
    QTest::newRow("while signing in") << u"pending"_s << true << false;
}

void TestTamsoAccountStore::disconnectUnlinks()
{
    QFETCH(QString, before);
    QFETCH(bool, isBusy);
    QFETCH(bool, messageIsError);

    linkOldAccount();
    start();
    m_store->connect();
    if (before == u"failed")
        m_browser->fail({});
    // Attached late, so the signal it sees can come only from disconnect().
    QSignalSpy signedIn(m_store.get(), &TamsoAccountStore::isSignedInChanged);

    m_store->disconnect();

    // By default there is no token, no e-mail and an empty message, which is the unlinked state.
    // Disconnecting clears the message text but leaves the busy and error flags as they were, so
    // the row supplies those two.
    AccountState unlinked;
    unlinked.isBusy = isBusy;
    unlinked.messageIsError = messageIsError;
    QCOMPARE(state(), unlinked);
    // The key is removed, not set to an empty string.
    QVERIFY(!m_defaults->contains(TamsoAccountStore::emailKey));
    QVERIFY(!signedIn.isEmpty());
}

void TestTamsoAccountStore::openCreateAccountOpensTheSignUpPage()
{
    start();
    m_store->openCreateAccount();

    QCOMPARE(m_browser->openedPages, QList {signUpPage});
    // Only a page: no sign-in is waiting for a callback.
    QVERIFY(!m_browser->isPending());
    QVERIFY(!m_store->isBusy());
    QCOMPARE(m_store->message(), QString());
}

void TestTamsoAccountStore::signInThroughXdgOpen_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("isBusy");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("messageIsError");

    QTest::newRow("opened") << 0 << true << opening << false;
    // A non-zero exit code means that no browser opened, so the sign-in ends at once with the same
    // message as a refusal by the fake browser.
    QTest::newRow("xdg-open fails") << 4 << false << couldNotOpen << true;
}

void TestTamsoAccountStore::signInThroughXdgOpen()
{
    QFETCH(int, exitCode);
    QFETCH(bool, isBusy);
    QFETCH(QString, message);
    QFETCH(bool, messageIsError);

    XdgOpenStub xdgOpen;
    QVERIFY(xdgOpen.isValid());
    // The exit code is set before connecting, as connect() runs the command and its result is
    // checked right after.
    QVERIFY(xdgOpen.answer(exitCode));
    XdgOpenWebAuthSession browser;
    // This store works on the local session instead of m_browser, which stays unused in this test.
    start(&browser);

    m_store->connect();
    QCOMPARE(xdgOpen.calls(), QStringList {signInPage.toString()});
    QCOMPARE(m_store->isBusy(), isBusy);
    QCOMPARE(m_store->message(), message);
    QCOMPARE(m_store->messageIsError(), messageIsError);

    // The desktop hands the page's answer back, through a second instance.
    browser.deliverCallback(callback(u"code=%1&email=new@example.test"_s.arg(code(40))));
    // The answer links the account only if a sign-in was pending. In the failing row the same
    // callback is a stray one and the user stays signed out.
    QCOMPARE(m_store->isSignedIn(), isBusy);
    QCOMPARE(m_store->isBusy(), false);

    m_store->openCreateAccount();
    QCOMPARE(xdgOpen.calls(), (QStringList {signInPage.toString(), signUpPage.toString()}));
    // The session is a local variable and is destroyed when this function returns, while m_store
    // would live on until cleanup().
    m_store.reset();
}

TAMSO_TEST_GUILESS_MAIN(TestTamsoAccountStore)
#include "TestTamsoAccountStore.moc"

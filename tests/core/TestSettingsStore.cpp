/*
 * Tests the settings object together with what it stands on: a defaults file in a temporary
 * folder, a keychain over a fake secret store, and fake login items. A typical test writes the
 * file, starts a store on it, changes something and then compares the properties, the
 * notifications and the file on disk. A restart is played by building a second store over a fresh
 * reading of the same path. Three rules run through the cases: a stored value that does not fit
 * its key gives the default, an assigned setting notifies before it is written, and a start forces
 * one retired key to false.
 */
#include "CoroutineTesting.h"
#include "DefaultsValueTesting.h"
#include "FileWriteCounter.h"
#include "TestMain.h"
#include "core/KeychainAccount.h"
#include "core/KeychainStore.h"
#include "core/SettingsStore.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/InMemoryUserDefaults.h"
#include "platform/fake/VirtualClock.h"
#include "platform/linux/desktop/JsonFileUserDefaults.h"
#include "platform/linux/desktop/XdgAutostartLoginItems.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

using Stored = std::optional<DefaultsValue>;

namespace {

// The fake keychain, remembering which accounts the store asked about.
class ObservedSecretStore final : public SecretStore
{
public:
    QCoro::Task<SecretStatus> store(QString account, QByteArray secret) override
    {
        return fake.store(std::move(account), std::move(secret));
    }
    QCoro::Task<SecretLookup> lookup(QString account) override
    {
        // Noted before the move below, which may leave the parameter empty. As this is no
        // coroutine itself, the account is on record as soon as the call is made, not when the
        // answer comes.
        asked << account;
        return fake.lookup(std::move(account));
    }
    QCoro::Task<SecretStatus> contains(QString account) override
    {
        asked << account;
        return fake.contains(std::move(account));
    }
    QCoro::Task<SecretStatus> remove(QString account) override { return fake.remove(std::move(account)); }

    FakeSecretStore fake;
    QStringList asked;
};

// Compact JSON of a shortcut as the file keeps data: {"data": "<base64>"}.
QJsonValue storedData(const QByteArray& data)
{
    // As an example, the two bytes 01 02 become {"data": "AQI="}.
    return QJsonObject {{u"data"_s, QString::fromLatin1(data.toBase64())}};
}

// SIGNAL() puts the digit 2 before a signature, and the text form of QSignalSpy expects it. The
// property must have a notify signal, which the caller checks first.
QByteArray notifySignature(const QMetaProperty& property)
{
    // The SIGNAL() form QSignalSpy takes.
    return '2' + property.notifySignal().methodSignature();
}

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void firstStartWithEmptyDefaults();
    void readsEachKeyWithItsKind_data();
    void readsEachKeyWithItsKind();
    void retiredKeyIsFalseAfterEveryStart_data();
    void retiredKeyIsFalseAfterEveryStart();
    void unreadableFileIsKeptUntilASettingChanges();
    void assignmentsNotifyThenWriteAndSurviveARestart_data();
    void assignmentsNotifyThenWriteAndSurviveARestart();
    void shortcutErrorIsNeverStored();
    void legacyShortcutIsRewrittenAtTheNextAssignment();
    void emptyLanguageCodeTurnsTheLockOff_data();
    void emptyLanguageCodeTurnsTheLockOff();
    void retentionHookRunsOnceAfterTheWrite();
    void launchAtLoginSettlesOnTheDesktopState_data();
    void launchAtLoginSettlesOnTheDesktopState();
    void launchAtLoginThroughTheAutostartEntry();
    void tokenEndpointAndMasterKey_data();
    void tokenEndpointAndMasterKey();
    void keychainAnswersAfterTheStart();
    void saveEndpointToken_data();
    void saveEndpointToken();
    void failingTokenStoreKeepsTheOldToken();
    void recordUsage_data();
    void recordUsage();
    void firstTrialMigration_data();
    void firstTrialMigration();

private:
    // The store goes on reading and writing the defaults it is given, so they have to outlive it.
    std::unique_ptr<SettingsStore> makeStore(UserDefaults& defaults, const QString& configuredEndpoint = {});
    // A store over the defaults file as it is now on disk, as at a new start.
    std::unique_ptr<SettingsStore> startOnDisk(const QString& configuredEndpoint = {});
    // Writes the defaults file as another program could before the app starts.
    void writeDefaultsFile(const QJsonObject& members);
    QJsonObject defaultsFile() const;

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_path;
    VirtualClock m_clock;
    // Holds the file-backed defaults objects until the next clear(), because a store refers to the
    // one it was started on. The pointers keep those objects in place when the vector grows.
    std::vector<std::unique_ptr<JsonFileUserDefaults>> m_files;
    std::unique_ptr<ObservedSecretStore> m_secrets;
    std::unique_ptr<KeychainStore> m_keychain;
    std::unique_ptr<FakeLoginItems> m_loginItems;
    std::function<void()> m_onRetentionChanged;
};

// QTest runs this before each test function and each data row, so a row starts with an empty
// folder, an empty keychain and login items in their initial state.
void TestSettingsStore::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_path = m_root->filePath(u"defaults.json"_s);
    m_files.clear();
    m_secrets = std::make_unique<ObservedSecretStore>();
    m_keychain = std::make_unique<KeychainStore>(*m_secrets);
    m_loginItems = std::make_unique<FakeLoginItems>();
    // A hook from an earlier test refers to local variables of that test, which are gone.
    m_onRetentionChanged = nullptr;
}

std::unique_ptr<SettingsStore> TestSettingsStore::makeStore(UserDefaults& defaults, const QString& configuredEndpoint)
{
    // The lambda looks the member up when it is called instead of copying it now; with no hook set
    // it does nothing.
    return std::make_unique<SettingsStore>(defaults, *m_keychain, *m_loginItems, configuredEndpoint, [this] {
        if (m_onRetentionChanged)
            m_onRetentionChanged();
    });
}

std::unique_ptr<SettingsStore> TestSettingsStore::startOnDisk(const QString& configuredEndpoint)
{
    // A new object for each start reads the file again, whereas an older one could answer from
    // memory and not from the disk.
    m_files.push_back(std::make_unique<JsonFileUserDefaults>(m_path, m_clock));
    return makeStore(*m_files.back(), configuredEndpoint);
}

void TestSettingsStore::writeDefaultsFile(const QJsonObject& members)
{
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray contents = QJsonDocument(members).toJson();
    QCOMPARE(file.write(contents), contents.size());
}

QJsonObject TestSettingsStore::defaultsFile() const
{
    QFile file(m_path);
    // No file and a file that is not a JSON object both give an empty object, so a value read from
    // it is Undefined, the same as for an absent key.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// These are the values a store shows when nothing is stored; the fallback rows of
// readsEachKeyWithItsKind_data() expect the same ones.
void TestSettingsStore::firstStartWithEmptyDefaults()
{
    const auto store = startOnDisk();

    QCOMPARE(store->meetingsAutoDetect(), true);
    QCOMPARE(store->meetingsRecordScreen(), false);
    QCOMPARE(store->meetingsCalendarSync(), true);
    QCOMPARE(store->meetingsMacCalendar(), false);
    QCOMPARE(store->meetingsAutoAnalyze(), true);
    QCOMPARE(store->mode(), DictationMode(DictationMode::Clean));
    QCOMPARE(store->overlayCompact(), false);
    QCOMPARE(store->overlayAnchor(), OverlayAnchor(OverlayAnchor::TopCenter));
    QCOMPARE(store->caretGlow(), true);
    QCOMPARE(store->autoInsert(), true);
    QCOMPARE(store->region(), u"eu"_s);
    QCOMPARE(store->tokenEndpoint(), QString());
    QCOMPARE(store->preferredInputUID(), QString());
    const auto* combo = store->shortcut().trigger.as<ShortcutTrigger::KeyCombo>();
    QVERIFY(combo);
    QCOMPARE(combo->keyCode, 49u);
    QCOMPARE(combo->modifiers, 2048u);
    QCOMPARE(store->preferredLanguageCode(), QString());
    QCOMPARE(store->languageLock(), false);
    QCOMPARE(store->speakerDiarization(), false);
    QCOMPARE(store->launchAtLogin(), false);
    QCOMPARE(store->startHidden(), false);
    QCOMPARE(store->closeMinimizes(), false);
    QCOMPARE(store->usageWords(), qint64(0));
    QCOMPARE(store->usageSeconds(), 0.0);
    QCOMPARE(store->captureSystemAudio(), false);
    QCOMPARE(store->musicWhileDictating(), MusicBehavior(MusicBehavior::Pause));
    QCOMPARE(store->historyEnabled(), false);
    QCOMPARE(store->historyRetention(), HistoryRetention(HistoryRetention::ThirtyDays));
    QCOMPARE(store->hasMasterKey(), false);
    QCOMPARE(store->hasEndpointToken(), false);
    QCOMPARE(store->firstTrialUsed(), false);
    QCOMPARE(store->shortcutError(), QString());

    // No default is registered or written: only the retired key is.
    QCOMPARE(defaultsFile(), (QJsonObject {{u"speech.frequentWordsEnabled"_s, false}}));
}

// A row whose stored value is rejected expects the default of its key. To tell a reading from a
// fallback, look at that default: overlay.caretGlow starts as true, so 0 giving false was read,
// while 2 giving true was not.
void TestSettingsStore::readsEachKeyWithItsKind_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");

    const auto row = [](const char* name, const QString& key, const QJsonValue& stored, const char* property,
                        const QVariant& expected) {
        QTest::newRow(name) << key << stored << QByteArray(property) << expected;
    };
    const QVariant yes(true);
    const QVariant no(false);

    // A Boolean reading takes what converts to a Boolean; a stored Boolean is
    // only a Boolean or the numbers 0 and 1.
    row("\"YES\" as Boolean reading", u"app.startHidden"_s, u"YES"_s, "startHidden", yes);
    row("\"YES\" as stored Boolean", u"history.enabled"_s, u"YES"_s, "historyEnabled", no);
    row("\"1\" as Boolean reading", u"meetings.macCalendar"_s, u"1"_s, "meetingsMacCalendar", yes);
    row("\"true\" as stored Boolean", u"speech.languageLock"_s, u"true"_s, "languageLock", no);
    row("42 as Boolean reading", u"app.closeMinimizes"_s, 42, "closeMinimizes", yes);
    row("0 as stored Boolean", u"overlay.caretGlow"_s, 0, "caretGlow", no);
    row("1 as stored Boolean", u"history.enabled"_s, 1, "historyEnabled", yes);
    row("2 as stored Boolean", u"overlay.caretGlow"_s, 2, "caretGlow", yes);
    row("false as stored Boolean", u"meetings.autoAnalyze"_s, false, "meetingsAutoAnalyze", no);
    row("0.5 as stored Boolean", u"overlay.compact"_s, 0.5, "overlayCompact", no);
    row("\"YES\" as try-out flag", u"voice.firstTrialUsed"_s, u"YES"_s, "firstTrialUsed", yes);

    row("known anchor", u"overlay.anchor"_s, u"bottomLeft"_s, "overlayAnchor",
        QVariant::fromValue(OverlayAnchor(OverlayAnchor::BottomLeft)));
    row("unknown anchor", u"overlay.anchor"_s, u"garbage"_s, "overlayAnchor",
        QVariant::fromValue(OverlayAnchor(OverlayAnchor::TopCenter)));
    row("anchor in other case", u"overlay.anchor"_s, u"BottomLeft"_s, "overlayAnchor",
        QVariant::fromValue(OverlayAnchor(OverlayAnchor::TopCenter)));
    row("known music behaviour", u"audio.musicWhileDictating"_s, u"lower"_s, "musicWhileDictating",
        QVariant::fromValue(MusicBehavior(MusicBehavior::Lower)));
    row("music behaviour as Boolean", u"audio.musicWhileDictating"_s, true, "musicWhileDictating",
        QVariant::fromValue(MusicBehavior(MusicBehavior::Pause)));
    row("known retention", u"history.retention"_s, u"ninetyDays"_s, "historyRetention",
        QVariant::fromValue(HistoryRetention(HistoryRetention::NinetyDays)));
    row("retention as number", u"history.retention"_s, 90, "historyRetention",
        QVariant::fromValue(HistoryRetention(HistoryRetention::ThirtyDays)));
    // An assignment writes this key, but a start goes back to Clean whatever it holds.
    row("stored mode is not read", u"dictation.mode"_s, u"note"_s, "mode",
        QVariant::fromValue(DictationMode(DictationMode::Clean)));

    row("region string", u"soniox.region"_s, u"us"_s, "region", u"us"_s);
    row("region number", u"soniox.region"_s, 5, "region", u"eu"_s);
    // An empty string is still a string and is kept; a number is not one and gives eu.
    row("empty region", u"soniox.region"_s, u""_s, "region", u""_s);
    row("language number", u"speech.preferredLanguageCode"_s, 7, "preferredLanguageCode", QString());
    row("input as Boolean", u"audio.preferredInputUID"_s, true, "preferredInputUID", QString());

    // A text gives its leading digits and a fraction is cut off: "12 words" becomes 12, and 7.9
    // becomes 7, not 8.
    row("words from a string", u"usage.totalWords"_s, u"12 words"_s, "usageWords", qint64(12));
    row("words from a fraction", u"usage.totalWords"_s, 7.9, "usageWords", qint64(7));
    row("seconds from an integer", u"usage.totalSeconds"_s, 3, "usageSeconds", 3.0);
    row("seconds from a string", u"usage.totalSeconds"_s, u"12.5"_s, "usageSeconds", 12.5);
    row("seconds from a Boolean", u"usage.totalSeconds"_s, true, "usageSeconds", 1.0);

    const QVariant optionSpace = QVariant::fromValue(ShortcutConfiguration());
    row("shortcut of a modifier key", u"dictation.shortcut"_s,
        storedData(R"({"trigger":{"modifierKey":{"keyCode":54}}})"), "shortcut",
        QVariant::fromValue(ShortcutConfiguration {ShortcutTrigger::modifierKey(54)}));
    // The right JSON in the wrong container: only the data form is read, not a plain string.
    row("shortcut as a string", u"dictation.shortcut"_s, u"{\"trigger\":{\"modifierKey\":{\"keyCode\":54}}}"_s,
        "shortcut", optionSpace);
    row("shortcut not JSON", u"dictation.shortcut"_s, storedData("\x01\x02"), "shortcut", optionSpace);
    // This is the older flat form, which is accepted when its numbers are valid; a key code of -1
    // is not.
    row("shortcut with a negative key", u"dictation.shortcut"_s, storedData(R"({"keyCode":-1,"modifiers":2048})"),
        "shortcut", optionSpace);
}

// Each key read with its own rule; the stored value stays as it was.
void TestSettingsStore::readsEachKeyWithItsKind()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, stored);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);
    writeDefaultsFile({{key, stored}});

    const auto store = startOnDisk();

    // Reading by name lets one test serve settings of different types. property() gives an invalid
    // QVariant for a name that does not exist, which no row expects.
    QCOMPARE(store->property(property.constData()), expected);
    // A rejected or converted value is left in the file; the start does not repair it.
    QCOMPARE(defaultsFile().value(key), stored);
}

void TestSettingsStore::retiredKeyIsFalseAfterEveryStart_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::newRow("true") << QJsonValue(true);
    QTest::newRow("string") << QJsonValue(u"YES"_s);
    QTest::newRow("false") << QJsonValue(false);
}

void TestSettingsStore::retiredKeyIsFalseAfterEveryStart()
{
    QFETCH(QJsonValue, stored);
    // The second key shows that resetting the retired one leaves its neighbour alone.
    writeDefaultsFile({{u"speech.frequentWordsEnabled"_s, stored}, {u"app.startHidden"_s, true}});

    startOnDisk();

    QCOMPARE(defaultsFile(), (QJsonObject {{u"speech.frequentWordsEnabled"_s, false}, {u"app.startHidden"_s, true}}));
}

// QTest fails a test when an ignored message does not arrive, so the warning is required at each
// of the two starts.
void TestSettingsStore::unreadableFileIsKeptUntilASettingChanges()
{
    // A hand edit that left one comma too many.
    const QByteArray edited = "{\n    \"app.startHidden\": true,\n    \"history.enabled\": true,\n}\n";
    {
        // The inner block closes the file, so its bytes are written out before a start reads them.
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(edited);
    }
    const auto start = [this] {
        // The third constructor argument holds back what a start writes while the file cannot be
        // read.
        m_files.push_back(std::make_unique<JsonFileUserDefaults>(
            m_path, m_clock, JsonFileUserDefaults::StartupWrites::HeldWhileUnreadable));
        auto store = makeStore(*m_files.back());
        // Called only after the store has made its startup writes, here the retired key, since
        // those are the ones to be held back.
        m_files.back()->startupFinished();
        return store;
    };
    const auto fileContents = [this](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };

    // Start and quit: the file is as the user left it, nothing beside it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"is not a JSON object"_s));
    // The store goes first, then the defaults object it refers to; after that nothing is left that
    // could still write.
    start().reset();
    m_files.clear();
    QCOMPARE(fileContents(m_path), edited);
    // A single entry means that no copy was set aside either.
    QCOMPARE(QDir(m_root->path()).entryList(QDir::Files), QStringList {u"defaults.json"_s});

    // A change moves it aside; the new file holds the change and the start's own writes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"is not a JSON object"_s));
    const auto store = start();
    // The broken text says true, but nothing is taken from it, not even the lines before the stray
    // comma.
    QCOMPARE(store->startHidden(), false);
    // The path is known before the file is moved there, since moving waits for the first change.
    const QString aside = m_files.back()->unreadableFileAsidePath();
    QVERIFY(!aside.isEmpty());
    store->setCaretGlow(false);
    QCOMPARE(fileContents(aside), edited);
    // history.enabled from the old text does not return: the new file has only the held write and
    // the change.
    QCOMPARE(defaultsFile(),
             (QJsonObject {{u"overlay.caretGlow"_s, false}, {u"speech.frequentWordsEnabled"_s, false}}));
}

void TestSettingsStore::assignmentsNotifyThenWriteAndSurviveARestart_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QVariant>("afterRestart");

    // The value assigned is also the one expected after a restart, so a setting for which that is
    // not true needs a row of its own.
    const auto row = [](const char* property, const QVariant& value, const QString& key, const QJsonValue& stored) {
        QTest::addRow("%s", property) << QByteArray(property) << value << key << stored << value;
    };
    // Some values equal the defaults: they are written all the same.
    row("meetingsAutoDetect", true, u"meetings.autoDetect"_s, true);
    row("meetingsRecordScreen", true, u"meetings.recordScreen"_s, true);
    row("meetingsCalendarSync", false, u"meetings.calendarSync"_s, false);
    row("meetingsMacCalendar", false, u"meetings.macCalendar"_s, false);
    row("meetingsAutoAnalyze", false, u"meetings.autoAnalyze"_s, false);
    // Added without the helper because Note is stored while the next start is in Clean.
    QTest::addRow("mode") << QByteArray("mode") << QVariant::fromValue(DictationMode(DictationMode::Note))
                          << u"dictation.mode"_s << QJsonValue(u"note"_s)
                          << QVariant::fromValue(DictationMode(DictationMode::Clean));
    row("overlayCompact", true, u"overlay.compact"_s, true);
    row("overlayAnchor", QVariant::fromValue(OverlayAnchor(OverlayAnchor::BottomRight)), u"overlay.anchor"_s,
        u"bottomRight"_s);
    row("caretGlow", false, u"overlay.caretGlow"_s, false);
    row("autoInsert", true, u"dictation.autoInsert"_s, true);
    row("region", u"us"_s, u"soniox.region"_s, u"us"_s);
    row("tokenEndpoint", u"https://tokens.example.com/dictation-token"_s, u"soniox.tokenEndpoint"_s,
        u"https://tokens.example.com/dictation-token"_s);
    row("preferredInputUID", u"alsa_input.usb-Blue_Yeti-00.analog-stereo"_s, u"audio.preferredInputUID"_s,
        u"alsa_input.usb-Blue_Yeti-00.analog-stereo"_s);
    // The stored bytes are compared in their base64 form, so the order of members and the absence
    // of spaces matter.
    row("shortcut", QVariant::fromValue(ShortcutConfiguration {ShortcutTrigger::mouseButton(3)}),
        u"dictation.shortcut"_s, storedData(R"({"trigger":{"mouseButton":{"number":3}}})"));
    // The code is not empty, since an empty one turns the lock off too and would cause a second
    // write.
    row("preferredLanguageCode", u"de"_s, u"speech.preferredLanguageCode"_s, u"de"_s);
    row("languageLock", true, u"speech.languageLock"_s, true);
    row("speakerDiarization", true, u"speech.speakerDiarization"_s, true);
    row("startHidden", true, u"app.startHidden"_s, true);
    row("closeMinimizes", true, u"app.closeMinimizes"_s, true);
    row("captureSystemAudio", true, u"audio.captureSystemAudio"_s, true);
    row("musicWhileDictating", QVariant::fromValue(MusicBehavior(MusicBehavior::Keep)), u"audio.musicWhileDictating"_s,
        u"keep"_s);
    row("historyEnabled", true, u"history.enabled"_s, true);
    row("historyRetention", QVariant::fromValue(HistoryRetention(HistoryRetention::Forever)), u"history.retention"_s,
        u"forever"_s);
    row("firstTrialUsed", true, u"voice.firstTrialUsed"_s, true);
}

// Assigned as a binding would (through the property system), twice with the
// same value: each assignment notifies, then writes its key.
void TestSettingsStore::assignmentsNotifyThenWriteAndSurviveARestart()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(QString, key);
    QFETCH(QJsonValue, stored);
    QFETCH(QVariant, afterRestart);

    const auto store = startOnDisk();
    const QMetaObject* meta = store->metaObject();
    const QMetaProperty metaProperty = meta->property(meta->indexOfProperty(property.constData()));
    QVERIFY(metaProperty.hasNotifySignal());
    QSignalSpy notified(store.get(), notifySignature(metaProperty).constData());
    QSignalSpy changed(store.get(), &SettingsStore::changed);
    QList<QJsonValue> storedWhenNotified;
    // Reads the file from inside the signal, which shows what was on disk when listeners were
    // told.
    connect(store.get(), &SettingsStore::changed, this, [&] { storedWhenNotified << defaultsFile().value(key); });
    // Made after the start, so the retired key written there is not counted.
    FileWriteCounter writes(m_path);
    QVERIFY(writes.isValid());

    for (int assignment = 1; assignment <= 2; ++assignment) {
        // setProperty() returns false for an undeclared name or a value that cannot be converted.
        QVERIFY(store->setProperty(property.constData(), value));
        QCOMPARE(notified.count(), assignment);
        QCOMPARE(changed.count(), assignment);
        // Each assignment writes once, also the second one with the same value.
        QCOMPARE(writes.count(), assignment);
        QCOMPARE(store->property(property.constData()), value);
        QCOMPARE(defaultsFile().value(key), stored);
    }
    // The first notification came before anything was written.
    QCOMPARE(storedWhenNotified, (QList<QJsonValue> {QJsonValue::Undefined, stored}));

    const auto restarted = startOnDisk();
    QCOMPARE(restarted->property(property.constData()), afterRestart);
}

void TestSettingsStore::shortcutErrorIsNeverStored()
{
    const auto store = startOnDisk();
    QSignalSpy notified(store.get(), &SettingsStore::shortcutErrorChanged);
    FileWriteCounter writes(m_path);

    const QString message = u"The shortcut is already in use by another application."_s;
    store->setShortcutError(message);
    store->setShortcutError(message);

    QCOMPARE(notified.count(), 2);
    QCOMPARE(store->shortcutError(), message);
    QCOMPARE(writes.count(), 0);
    QCOMPARE(startOnDisk()->shortcutError(), QString());
}

void TestSettingsStore::legacyShortcutIsRewrittenAtTheNextAssignment()
{
    // The flat form, without the trigger member that an assignment writes.
    const QJsonValue legacy = storedData(R"({"keyCode":49,"modifiers":2048})");
    writeDefaultsFile({{u"dictation.shortcut"_s, legacy}});

    const auto store = startOnDisk();
    // The same shortcut built in code: key code 49, with Option being the 2048 of the stored form.
    const ShortcutConfiguration optionSpace {ShortcutTrigger::keyCombo(49, CarbonModifiers::Option)};
    QCOMPARE(store->shortcut(), optionSpace);
    // Reading alone does not convert the stored data.
    QCOMPARE(defaultsFile().value(u"dictation.shortcut"_s), legacy);

    // Assigning the value it already has is enough, because an assignment writes even when nothing
    // changed.
    store->setShortcut(store->shortcut());
    QCOMPARE(defaultsFile().value(u"dictation.shortcut"_s),
             storedData(R"({"trigger":{"keyCombo":{"keyCode":49,"modifiers":2048}}})"));
    QCOMPARE(startOnDisk()->shortcut(), optionSpace);
}

void TestSettingsStore::emptyLanguageCodeTurnsTheLockOff_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("lockAfter");
    QTest::addColumn<int>("lockNotifications");

    // An empty code leaves no language to lock to, so the lock goes too: 1 notification for it and
    // 1 + 1 = 2 writes. With de the lock stays and there is 1 write.
    QTest::newRow("automatic detection") << QString() << false << 1;
    QTest::newRow("a language") << u"de"_s << true << 0;
}

void TestSettingsStore::emptyLanguageCodeTurnsTheLockOff()
{
    QFETCH(QString, code);
    QFETCH(bool, lockAfter);
    QFETCH(int, lockNotifications);
    // Both keys start out set, otherwise the lock could not be seen to drop.
    writeDefaultsFile({{u"speech.preferredLanguageCode"_s, u"fr"_s}, {u"speech.languageLock"_s, true}});
    const auto store = startOnDisk();
    QVERIFY(store->languageLock());
    QSignalSpy lockNotified(store.get(), &SettingsStore::languageLockChanged);
    FileWriteCounter writes(m_path);

    store->setPreferredLanguageCode(code);

    QCOMPARE(store->languageLock(), lockAfter);
    QCOMPARE(lockNotified.count(), lockNotifications);
    QCOMPARE(writes.count(), 1 + lockNotifications);
    QCOMPARE(defaultsFile(), (QJsonObject {{u"speech.preferredLanguageCode"_s, code},
                                           {u"speech.languageLock"_s, lockAfter},
                                           {u"speech.frequentWordsEnabled"_s, false}}));
}

void TestSettingsStore::retentionHookRunsOnceAfterTheWrite()
{
    const auto store = startOnDisk();
    QList<QJsonValue> storedWhenRun;
    // Set after the store was made, which works because makeStore() looks the hook up at each
    // call. It refers to local variables here, and init() drops it before the next test.
    m_onRetentionChanged = [&] {
        storedWhenRun << defaultsFile().value(u"history.retention"_s);
    };

    // Another history setting, which must not run the hook; the list below would then have two
    // entries.
    store->setHistoryEnabled(true);
    store->setHistoryRetention(HistoryRetention::SevenDays);

    // The hook already sees sevenDays in the file, unlike a listener of changed(), which is told
    // before the write.
    QCOMPARE(storedWhenRun, (QList<QJsonValue> {QJsonValue(u"sevenDays"_s)}));
}

void TestSettingsStore::launchAtLoginSettlesOnTheDesktopState_data()
{
    QTest::addColumn<bool>("enabledBefore");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("assigned");
    QTest::addColumn<int>("registerRequests");
    QTest::addColumn<int>("unregisterRequests");
    QTest::addColumn<bool>("settled");
    QTest::addColumn<int>("notifications");

    QTest::newRow("turned on") << false << false << true << 1 << 0 << true << 1;
    QTest::newRow("turned off") << true << false << false << 0 << 1 << false << 1;
    // Assigning the present state still notifies once but asks the desktop for nothing.
    QTest::newRow("on again") << true << false << true << 0 << 0 << true << 1;
    QTest::newRow("off again") << false << false << false << 0 << 0 << false << 1;
    // One refused request, one more back to where the desktop is, then it stops.
    QTest::newRow("refused on") << false << true << true << 1 << 1 << false << 3;
    // From on to off: 1 unregister request is refused, 1 register request goes back, and the store
    // ends at on after 3 notifications. With exact counts, a back and forth that went on would be
    // noticed.
    QTest::newRow("refused off") << true << true << false << 1 << 1 << true << 3;
    // No request is made, so there is nothing that could be refused.
    QTest::newRow("refused, equal value") << true << true << true << 0 << 0 << true << 1;
}

void TestSettingsStore::launchAtLoginSettlesOnTheDesktopState()
{
    QFETCH(bool, enabledBefore);
    QFETCH(bool, refused);
    QFETCH(bool, assigned);
    QFETCH(int, registerRequests);
    QFETCH(int, unregisterRequests);
    QFETCH(bool, settled);
    QFETCH(int, notifications);
    // Set before the start, because the store takes its first value from the login items.
    m_loginItems->enabled = enabledBefore;
    m_loginItems->failRequests = refused;
    const auto store = startOnDisk();
    QCOMPARE(store->launchAtLogin(), enabledBefore);
    QSignalSpy notified(store.get(), &SettingsStore::launchAtLoginChanged);
    FileWriteCounter writes(m_path);

    store->setLaunchAtLogin(assigned);

    QCOMPARE(m_loginItems->registerRequests, registerRequests);
    QCOMPARE(m_loginItems->unregisterRequests, unregisterRequests);
    QCOMPARE(store->launchAtLogin(), settled);
    QCOMPARE(m_loginItems->enabled, settled);
    QCOMPARE(notified.count(), notifications);
    // Nothing goes to the defaults file, since the desktop is where this state is kept.
    QCOMPARE(writes.count(), 0);
}

void TestSettingsStore::launchAtLoginThroughTheAutostartEntry()
{
    const QString configHome = m_root->filePath(u"config"_s);
    XdgAutostartLoginItems autostart(configHome, u"/usr/bin/tamso-rorev"_s);
    JsonFileUserDefaults defaults(m_path, m_clock);
    // The stores made here share one defaults object and one autostart object; what tells a later
    // store that the switch is on is the entry on disk.
    const auto start = [&] {
        return std::make_unique<SettingsStore>(defaults, *m_keychain, autostart, QString(), nullptr);
    };

    const auto store = start();
    QVERIFY(!store->launchAtLogin());
    store->setLaunchAtLogin(true);
    QVERIFY(QFile::exists(autostart.entryPath()));
    QVERIFY(start()->launchAtLogin());
    store->setLaunchAtLogin(false);
    QVERIFY(!QFile::exists(autostart.entryPath()));

    // A file where the autostart folder belongs: the entry cannot be written,
    // and the switch settles back off.
    QVERIFY(QDir(configHome).rmdir(u"autostart"_s));
    // rmdir() takes only an empty folder, so nothing else was left in it. A plain file now holds
    // the name, which blocks the folder even for a user whom permissions do not stop.
    QFile blocker(configHome + u"/autostart"_s);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    store->setLaunchAtLogin(true);
    QVERIFY(!store->launchAtLogin());
}

void TestSettingsStore::tokenEndpointAndMasterKey_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<bool>("masterKeyItem");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("hasMasterKey");

    // Stands for a key that is not in the file. Reading such a key gives Undefined as well, so the
    // last check of the test holds for these rows too.
    const QJsonValue absent(QJsonValue::Undefined);
    const QString ours = u"https://tokens.example.com/dictation-token"_s;
    const QString built = u"https://built.example.com/dictation-token"_s;
    // The master key is planted here, yet the expected answer is false: with an endpoint in effect
    // it is not asked for.
    QTest::newRow("stored empty, configured") << QJsonValue(u""_s) << built << true << built << false;
    QTest::newRow("absent, configured") << absent << built << true << built << false;
    // A number counts as no endpoint, but it stays in the file.
    QTest::newRow("stored number, configured") << QJsonValue(5) << built << false << built << false;
    QTest::newRow("stored wins over configured") << QJsonValue(ours) << built << true << ours << false;
    QTest::newRow("stored, none configured") << QJsonValue(ours) << QString() << true << ours << false;
    QTest::newRow("none, master key") << absent << QString() << true << QString() << true;
    QTest::newRow("stored empty, master key") << QJsonValue(u""_s) << QString() << true << QString() << true;
    QTest::newRow("none at all") << absent << QString() << false << QString() << false;
}

// The keychain is asked for the master key only when no token endpoint is in
// effect; a stored empty endpoint gives way to the build's and stays stored.
void TestSettingsStore::tokenEndpointAndMasterKey()
{
    QFETCH(QJsonValue, stored);
    QFETCH(QString, configured);
    QFETCH(bool, masterKeyItem);
    QFETCH(QString, endpoint);
    QFETCH(bool, hasMasterKey);
    if (!stored.isUndefined())
        writeDefaultsFile({{u"soniox.tokenEndpoint"_s, stored}});
    if (masterKeyItem)
        m_secrets->fake.seed(KeychainAccount::sonioxMasterKey, "soniox-master-key");

    // The fake answers without delay unless it is held, so the keychain results are in as soon as
    // the store is returned.
    const auto store = startOnDisk(configured);

    QCOMPARE(store->tokenEndpoint(), endpoint);
    QCOMPARE(store->hasMasterKey(), hasMasterKey);
    QCOMPARE(m_secrets->asked.contains(KeychainAccount::sonioxMasterKey), endpoint.isEmpty());
    QCOMPARE(defaultsFile().value(u"soniox.tokenEndpoint"_s), stored);
}

void TestSettingsStore::saveEndpointToken_data()
{
    // An empty QByteArray stands for no item, here and in itemAfter.
    QTest::addColumn<QByteArray>("itemBefore");
    QTest::addColumn<bool>("removeRefused");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QByteArray>("itemAfter");
    QTest::addColumn<bool>("hasEndpointToken");

    QTest::newRow("new token") << QByteArray() << false << u"vdk_0123456789"_s << QByteArray("vdk_0123456789") << true;
    // White space around the token is dropped, and what is left is stored.
    QTest::newRow("trimmed") << QByteArray("old") << false << u" \tvdk_0123456789\r\n"_s << QByteArray("vdk_0123456789")
                             << true;
    QTest::newRow("blanks remove") << QByteArray("old") << false << u" \n "_s << QByteArray() << false;
    QTest::newRow("empty removes") << QByteArray("old") << false << QString() << QByteArray() << false;
    // The removal fails, so the item stays, but the store says there is no token: the flag follows
    // the request and not the keychain.
    QTest::newRow("refused removal") << QByteArray("old") << true << u"\n"_s << QByteArray("old") << false;
}

// The keychain may take its time (a bus activation, a hung daemon): the store is
// there at once, says it does not know yet, and learns the answer when it comes.
// A token saved meanwhile has the last word.
void TestSettingsStore::keychainAnswersAfterTheStart()
{
    m_secrets->fake.seed(KeychainAccount::sonioxMasterKey, "master-key");
    m_secrets->fake.seed(KeychainAccount::endpointToken, "vdk_old");
    m_secrets->fake.hold();
    const auto store = startOnDisk();
    // Until the answers come both flags are false although both items exist; keychainChecked() is
    // what tells "not known" from "not there".
    QVERIFY(!store->keychainChecked());
    QVERIFY(!store->hasMasterKey());
    QVERIFY(!store->hasEndpointToken());
    QSignalSpy checked(store.get(), &SettingsStore::keychainCheckedChanged);
    QSignalSpy masterKey(store.get(), &SettingsStore::hasMasterKeyChanged);

    bool saved = false;
    // The references are parameters and not captures: the lambda object is gone at the end of this
    // statement while the coroutine is still waiting, and captures would go with it.
    [](SettingsStore& store, bool& saved) -> QCoro::Task<> {
        co_await store.saveEndpointToken(QString());
        saved = true;
    }(*store, saved);
    // Released only now, so that the questions from the start are still open when the token is
    // saved.
    m_secrets->fake.release();

    QTRY_VERIFY(saved);
    QVERIFY(store->keychainChecked());
    QCOMPARE(checked.count(), 1);
    QVERIFY(store->hasMasterKey());
    QCOMPARE(masterKey.count(), 1);
    // The start had asked about a token that did exist then; its answer must not turn the flag on
    // again.
    QVERIFY(!store->hasEndpointToken());
    QCOMPARE(m_secrets->fake.item(KeychainAccount::endpointToken), std::nullopt);
}

void TestSettingsStore::saveEndpointToken()
{
    QFETCH(QByteArray, itemBefore);
    QFETCH(bool, removeRefused);
    QFETCH(QString, token);
    QFETCH(QByteArray, itemAfter);
    QFETCH(bool, hasEndpointToken);
    if (!itemBefore.isEmpty())
        m_secrets->fake.seed(KeychainAccount::endpointToken, itemBefore);
    if (removeRefused)
        m_secrets->fake.failWith(FakeSecretStore::Operation::Remove, {SecretStatus::InteractionNotAllowed, {}});
    // The planted failure concerns removal only, so the start can still find the token.
    const auto store = startOnDisk();
    QCOMPARE(store->hasEndpointToken(), !itemBefore.isEmpty());
    QSignalSpy notified(store.get(), &SettingsStore::hasEndpointTokenChanged);

    QCoro::waitFor(store->saveEndpointToken(token));

    QCOMPARE(m_secrets->fake.item(KeychainAccount::endpointToken).value_or(QByteArray()), itemAfter);
    QCOMPARE(store->hasEndpointToken(), hasEndpointToken);
    // One notification even when the flag keeps its value, as in the trimmed row, where it is true
    // before and after.
    QCOMPARE(notified.count(), 1);
}

void TestSettingsStore::failingTokenStoreKeepsTheOldToken()
{
    m_secrets->fake.seed(KeychainAccount::endpointToken, "old");
    m_secrets->fake.failWith(FakeSecretStore::Operation::Store,
                             {SecretStatus::InteractionNotAllowed, u"The keyring is locked"_s});
    const auto store = startOnDisk();
    QSignalSpy notified(store.get(), &SettingsStore::hasEndpointTokenChanged);

    // A refused store throws, whereas a refused removal passes in silence in saveEndpointToken().
    const std::optional<KeychainError> error =
        CoroutineTesting::outcomeOf(store->saveEndpointToken(u"new"_s)).as<KeychainError>();
    QVERIFY2(error, "a refused store did not throw");
    QCOMPARE(error->status(), qint32(SecretStatus::InteractionNotAllowed));
    QCOMPARE(error->description(), u"The keyring is locked"_s);

    // The old token is still in the keychain, so the flag stays and no notification is sent.
    QVERIFY(store->hasEndpointToken());
    QCOMPARE(notified.count(), 0);
    QCOMPARE(m_secrets->fake.item(KeychainAccount::endpointToken).value_or(QByteArray()), QByteArray("old"));
}

void TestSettingsStore::recordUsage_data()
{
    QTest::addColumn<qint64>("words");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("counts");

    constexpr double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("no words") << qint64(0) << 5.0 << false;
    QTest::newRow("negative words") << qint64(-3) << 5.0 << false;
    QTest::newRow("no time") << qint64(3) << 0.0 << false;
    QTest::newRow("negative time") << qint64(3) << -1.5 << false;
    QTest::newRow("infinite time") << qint64(3) << infinity << false;
    QTest::newRow("negative infinite time") << qint64(3) << -infinity << false;
    // NaN fails every ordered comparison, so a check for seconds of 0 or less would let it
    // through.
    QTest::newRow("undefined time") << qint64(3) << std::numeric_limits<double>::quiet_NaN() << false;
    QTest::newRow("a dictation") << qint64(3) << 1.5 << true;
    // denorm_min() is the smallest positive double, the very edge of what counts.
    QTest::newRow("one word, a moment") << qint64(1) << std::numeric_limits<double>::denorm_min() << true;
}

// The counters are written with their kinds: an integer and a double.
void TestSettingsStore::recordUsage()
{
    QFETCH(qint64, words);
    QFETCH(double, seconds);
    QFETCH(bool, counts);
    // makeStore() takes any UserDefaults, so this test runs without a file and can look at the
    // stored values directly.
    InMemoryUserDefaults defaults;
    const auto store = makeStore(defaults);
    QSignalSpy wordsNotified(store.get(), &SettingsStore::usageWordsChanged);
    QSignalSpy secondsNotified(store.get(), &SettingsStore::usageSecondsChanged);
    // Taken after the start, whose own write must not be counted.
    const int writesBefore = defaults.writeCount();

    store->recordUsage(words, seconds);

    if (!counts) {
        QCOMPARE(store->usageWords(), qint64(0));
        QCOMPARE(store->usageSeconds(), 0.0);
        QCOMPARE(wordsNotified.count() + secondsNotified.count(), 0);
        QCOMPARE(defaults.writeCount(), writesBefore);
        QVERIFY(!defaults.contains(u"usage.totalWords"_s));
        QVERIFY(!defaults.contains(u"usage.totalSeconds"_s));
        return;
    }
    QCOMPARE(store->usageWords(), words);
    QCOMPARE(store->usageSeconds(), seconds);
    QCOMPARE(wordsNotified.count(), 1);
    QCOMPARE(secondsNotified.count(), 1);
    QCOMPARE(defaults.object(u"usage.totalWords"_s), Stored(words));
    QCOMPARE(defaults.object(u"usage.totalSeconds"_s), Stored(seconds));

    // A second one adds up, also over a restart.
    store->recordUsage(2, 0.25);
    // For the row with 3 words and 1.5 seconds this gives 5 and 1.75, which a double holds
    // exactly.
    QCOMPARE(defaults.object(u"usage.totalWords"_s), Stored(words + 2));
    QCOMPARE(defaults.object(u"usage.totalSeconds"_s), Stored(seconds + 0.25));
    const auto restarted = makeStore(defaults);
    QCOMPARE(restarted->usageWords(), words + 2);
    QCOMPARE(restarted->usageSeconds(), seconds + 0.25);
}

void TestSettingsStore::firstTrialMigration_data()
{
    QTest::addColumn<QJsonObject>("before");
    QTest::addColumn<QJsonObject>("after");
    QTest::addColumn<bool>("firstTrialUsed");

    const QString legacyKey = u"lurvet.firstTrialUsed"_s;
    const QString key = u"voice.firstTrialUsed"_s;
    const QString retired = u"speech.frequentWordsEnabled"_s;
    // The old value is read as a Boolean and written under the new key as a real one; the old key
    // is removed.
    QTest::newRow("legacy \"YES\"") << QJsonObject {{legacyKey, u"YES"_s}}
                                    << QJsonObject {{key, true}, {retired, false}} << true;
    QTest::newRow("legacy true") << QJsonObject {{legacyKey, true}} << QJsonObject {{key, true}, {retired, false}}
                                 << true;
    // A false value moves over as well instead of being dropped.
    QTest::newRow("legacy 0") << QJsonObject {{legacyKey, 0}} << QJsonObject {{key, false}, {retired, false}} << false;
    // With both keys present nothing moves: the new key wins with false, and the old one stays in
    // the file.
    QTest::newRow("both") << QJsonObject {{legacyKey, true}, {key, false}}
                          << QJsonObject {{legacyKey, true}, {key, false}, {retired, false}} << false;
    // The new key is read as a Boolean but not rewritten, so the string stays.
    QTest::newRow("new as string") << QJsonObject {{legacyKey, false}, {key, u"yes"_s}}
                                   << QJsonObject {{legacyKey, false}, {key, u"yes"_s}, {retired, false}} << true;
    QTest::newRow("neither") << QJsonObject {} << QJsonObject {{retired, false}} << false;
}

void TestSettingsStore::firstTrialMigration()
{
    QFETCH(QJsonObject, before);
    QFETCH(QJsonObject, after);
    QFETCH(bool, firstTrialUsed);
    writeDefaultsFile(before);

    const auto store = startOnDisk();

    // The whole file is compared, which also shows that a moved key is really gone and no other
    // was added.
    QCOMPARE(defaultsFile(), after);
    QCOMPARE(store->firstTrialUsed(), firstTrialUsed);
}

TAMSO_TEST_GUILESS_MAIN(TestSettingsStore)

#include "TestSettingsStore.moc"

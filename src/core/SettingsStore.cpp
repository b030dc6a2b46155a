/*
 * Loads the user's settings into members at start, then routes later changes through publish(),
 * which updates the member and emits its own signal followed by changed(). The small readers at
 * the top turn stored entries into typed values with fallbacks, and the constructor runs them.
 * Setters of stored settings publish first and write their key afterwards, through assignBool(),
 * assignString() or a direct write of a raw value or JSON. The login-item state and the shortcut
 * error are published without being written to the defaults. The credential flags arrive later
 * from coroutines, and m_endpointTokenSaves settles which answer counts when those overlap.
 */
#include "core/SettingsStore.h"

#include "core/KeychainAccount.h"
#include "core/KeychainStore.h"
#include "platform/DefaultsReading.h"
#include "platform/LoginItems.h"
#include "platform/UserDefaults.h"

#include <QPointer>
#include <QtNumeric>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The user-defaults keys of the settings; other programs and earlier versions
// read and write them too.
namespace Key {
// The texts are the storage format: after renaming one, the value saved under the old text is no
// longer found and the setting starts from its fallback, unless a migration like
// migrateFirstTrialUsed() carries it over.
const QString meetingsAutoDetect = u"meetings.autoDetect"_s;
const QString meetingsRecordScreen = u"meetings.recordScreen"_s;
const QString meetingsCalendarSync = u"meetings.calendarSync"_s;
const QString meetingsMacCalendar = u"meetings.macCalendar"_s;
const QString meetingsAutoAnalyze = u"meetings.autoAnalyze"_s;
// Written by setMode() but not read by the constructor.
const QString mode = u"dictation.mode"_s;
const QString overlayCompact = u"overlay.compact"_s;
const QString overlayAnchor = u"overlay.anchor"_s;
const QString caretGlow = u"overlay.caretGlow"_s;
const QString autoInsert = u"dictation.autoInsert"_s;
const QString region = u"soniox.region"_s;
const QString tokenEndpoint = u"soniox.tokenEndpoint"_s;
const QString preferredInputUID = u"audio.preferredInputUID"_s;
const QString shortcut = u"dictation.shortcut"_s;
const QString preferredLanguageCode = u"speech.preferredLanguageCode"_s;
const QString languageLock = u"speech.languageLock"_s;
const QString speakerDiarization = u"speech.speakerDiarization"_s;
const QString startHidden = u"app.startHidden"_s;
const QString closeMinimizes = u"app.closeMinimizes"_s;
const QString usageWords = u"usage.totalWords"_s;
const QString usageSeconds = u"usage.totalSeconds"_s;
const QString captureSystemAudio = u"audio.captureSystemAudio"_s;
const QString musicWhileDictating = u"audio.musicWhileDictating"_s;
const QString historyEnabled = u"history.enabled"_s;
const QString historyRetention = u"history.retention"_s;
const QString firstTrialUsed = u"voice.firstTrialUsed"_s;
// Where earlier versions kept the try-out flag.
const QString legacyFirstTrialUsed = u"lurvet.firstTrialUsed"_s;
// No longer used; kept false so that older versions started later agree.
const QString retiredFrequentWords = u"speech.frequentWordsEnabled"_s;
} // namespace Key

// Applies when the defaults give no string for the region; a stored region is taken as it stands,
// without a check against known ones.
const QString defaultRegion = u"eu"_s;

// For settings whose value when nothing is stored must be chosen here, such as true for caretGlow
// and false for languageLock. The fallback is not written back, so changing it also changes the
// setting for users who never assigned it.
bool storedBool(const UserDefaults& defaults, const QString& key, bool fallback)
{
    return DefaultsReading::storedBool(defaults.object(key), fallback);
}

// Takes no fallback, so DefaultsReading alone decides what an absent entry means. Use storedBool()
// for a setting that has to start as true.
bool boolReading(const UserDefaults& defaults, const QString& key)
{
    return DefaultsReading::boolReading(defaults.object(key));
}

// The fallback is empty unless given, which is how the preferred input and language start out as
// "system default" and "automatic".
QString stringReading(const UserDefaults& defaults, const QString& key, const QString& fallback = {})
{
    return DefaultsReading::stringReading(defaults.object(key), fallback);
}

// An enumeration stored as its raw value; anything else gives the fallback.
template<typename Enumeration>
Enumeration rawValueReading(const UserDefaults& defaults, const QString& key, Enumeration fallback)
{
    // Two failures end in the same fallback: an entry that is no string, and a string that
    // fromRawValue() does not know, such as a value only another version writes.
    return Enumeration::fromRawValue(stringReading(defaults, key)).value_or(fallback);
}

// The configured endpoint is only returned, not stored, so a build with a different one takes
// effect for users who have not chosen their own.
QString tokenEndpointReading(const UserDefaults& defaults, const QString& configured)
{
    // A stored empty string means "none chosen", so the build's endpoint applies.
    QString stored = stringReading(defaults, Key::tokenEndpoint);
    return stored.isEmpty() ? configured : stored;
}

// Yields a default-constructed configuration when the entry is absent, is not data or does not
// decode. The caller cannot tell these cases from a stored default; isShortcutStored() exists for
// that.
ShortcutConfiguration shortcutReading(const UserDefaults& defaults)
{
    const std::optional<DefaultsValue> stored = defaults.object(Key::shortcut);
    // The type has to be checked first, because std::get throws when the variant holds another
    // alternative, for example after the entry was edited by hand into a string.
    if (!stored || !stored->isData())
        return {};
    return ShortcutConfiguration::fromJson(std::get<QByteArray>(stored->storage())).value_or(ShortcutConfiguration());
}

} // namespace

// Pure readings first, in the members' order; then, in a fixed order, what asks
// the desktop or writes: the login item, the keychain, the try-out migration and
// the retired key.
SettingsStore::SettingsStore(UserDefaults& defaults, KeychainStore& keychain, LoginItems& loginItems,
                             QString configuredTokenEndpoint, RetentionHook retentionChanged, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_keychain(keychain)
    , m_loginItems(loginItems)
    , m_retentionChanged(std::move(retentionChanged))
    , m_meetingsAutoDetect(storedBool(defaults, Key::meetingsAutoDetect, true))
    , m_meetingsRecordScreen(boolReading(defaults, Key::meetingsRecordScreen))
    , m_meetingsCalendarSync(storedBool(defaults, Key::meetingsCalendarSync, true))
    , m_meetingsMacCalendar(boolReading(defaults, Key::meetingsMacCalendar))
    , m_meetingsAutoAnalyze(storedBool(defaults, Key::meetingsAutoAnalyze, true))
    // The mode is saved but deliberately not read back: every start is clean.
    , m_mode(DictationMode::Clean)
    , m_overlayCompact(storedBool(defaults, Key::overlayCompact, false))
    , m_overlayAnchor(rawValueReading(defaults, Key::overlayAnchor, OverlayAnchor(OverlayAnchor::TopCenter)))
    , m_caretGlow(storedBool(defaults, Key::caretGlow, true))
    , m_autoInsert(storedBool(defaults, Key::autoInsert, true))
    , m_region(stringReading(defaults, Key::region, defaultRegion))
    , m_tokenEndpoint(tokenEndpointReading(defaults, configuredTokenEndpoint))
    , m_preferredInputUID(stringReading(defaults, Key::preferredInputUID))
    , m_shortcut(shortcutReading(defaults))
    , m_preferredLanguageCode(stringReading(defaults, Key::preferredLanguageCode))
    , m_languageLock(storedBool(defaults, Key::languageLock, false))
    , m_speakerDiarization(storedBool(defaults, Key::speakerDiarization, false))
    , m_startHidden(boolReading(defaults, Key::startHidden))
    , m_closeMinimizes(boolReading(defaults, Key::closeMinimizes))
    , m_usageWords(DefaultsReading::integerReading(defaults.object(Key::usageWords)))
    , m_usageSeconds(DefaultsReading::doubleReading(defaults.object(Key::usageSeconds)))
    , m_captureSystemAudio(storedBool(defaults, Key::captureSystemAudio, false))
    , m_musicWhileDictating(rawValueReading(defaults, Key::musicWhileDictating, MusicBehavior(MusicBehavior::Pause)))
    , m_historyEnabled(storedBool(defaults, Key::historyEnabled, false))
    , m_historyRetention(
          rawValueReading(defaults, Key::historyRetention, HistoryRetention(HistoryRetention::ThirtyDays)))
{
    // Assigned directly rather than published: nothing can be connected to the signals while the
    // object is still being constructed.
    m_launchAtLogin = m_loginItems.isEnabled();
    // Has to run before the next line, which reads only the new key; the other way round, a flag
    // still under the legacy key would be missed until the next start.
    migrateFirstTrialUsed();
    m_firstTrialUsed = boolReading(m_defaults, Key::firstTrialUsed);
    // Written at every start, whatever is stored, so a true left by an older version in between is
    // reset.
    m_defaults.set(Key::retiredFrequentWords, false);
    // Comes last because the coroutine runs within this call up to its first suspension and uses
    // members set above. The task is not awaited: the constructor returns and the result reaches
    // listeners as signals.
    checkKeychain();
}

// Asks the keychain for up to two credentials and publishes the answers together at the end. Every
// resumption after a co_await may come when the store is gone or the token has been saved
// meanwhile, so both are checked before members are used.
QCoro::Task<> SettingsStore::checkKeychain()
{
    // Becomes null when the store is destroyed. The coroutine frame can outlive the object, and a
    // plain this would then dangle.
    QPointer<SettingsStore> self(this);
    // Taken before the first suspension so that a save started while waiting can be noticed below.
    const int saves = m_endpointTokenSaves;
    const bool endpointToken = co_await m_keychain.contains(KeychainAccount::endpointToken);
    if (!self)
        co_return;
    // With a token endpoint in effect the master key is not used, so the
    // keychain is not even asked.
    bool masterKey = false;
    // Evaluated after the first answer has come, so the endpoint in effect at that moment decides,
    // including one assigned during the wait.
    if (m_tokenEndpoint.isEmpty()) {
        masterKey = co_await m_keychain.contains(KeychainAccount::sonioxMasterKey);
        if (!self)
            co_return;
    }
    // If the count was 0 when asked and saveEndpointToken() raised it to 1 in the meantime, the
    // answer may describe the state before that save, so it is dropped and the save publishes its
    // own result.
    if (saves == m_endpointTokenSaves)
        publish(m_hasEndpointToken, endpointToken, &SettingsStore::hasEndpointTokenChanged);
    publish(m_hasMasterKey, masterKey, &SettingsStore::hasMasterKeyChanged);
    // Published last, so that a listener woken by keychainChecked already finds both credential
    // flags settled.
    publish(m_keychainChecked, true, &SettingsStore::keychainCheckedChanged);
}

SettingsStore::~SettingsStore() = default;

// The legacy flag moves to its new key once; when the new key already exists
// the legacy one is left for older versions.
void SettingsStore::migrateFirstTrialUsed()
{
    // Presence counts, not the value: a new key that holds false also stops the migration.
    if (m_defaults.object(Key::firstTrialUsed))
        return;
    const std::optional<DefaultsValue> legacy = m_defaults.object(Key::legacyFirstTrialUsed);
    if (!legacy)
        return;
    // The new key is written before the old one is removed, so an interruption between the two
    // leaves at least one of them; the next start then finds the new key and keeps it.
    m_defaults.set(Key::firstTrialUsed, DefaultsReading::boolReading(legacy));
    m_defaults.remove(Key::legacyFirstTrialUsed);
}

// Sets the field before emitting, so a slot that calls the getter sees the new value. There is no
// comparison with the old value, hence equal assignments notify too. The value is passed by copy,
// and T is deduced from both field and value, so the two must have exactly the same type. Nothing
// is stored here; callers write the defaults themselves.
template<typename T>
void SettingsStore::publish(T& field, T value, void (SettingsStore::*notify)())
{
    field = std::move(value);
    emit(this->*notify)();
    emit changed();
}

// Field, signal and key are passed separately and nothing ties them together, so a new setter must
// name three that match. Slots run before the write: one that reads the user defaults instead of
// the getter still finds the previous entry.
void SettingsStore::assignBool(bool& field, bool value, void (SettingsStore::*notify)(), const QString& key)
{
    publish(field, value, notify);
    m_defaults.set(key, value);
}

// The string counterpart of assignBool(), with the same order. The text is stored unchanged,
// without trimming or validation.
void SettingsStore::assignString(QString& field, const QString& value, void (SettingsStore::*notify)(),
                                 const QString& key)
{
    publish(field, value, notify);
    m_defaults.set(key, value);
}

void SettingsStore::setMeetingsAutoDetect(bool enabled)
{
    assignBool(m_meetingsAutoDetect, enabled, &SettingsStore::meetingsAutoDetectChanged, Key::meetingsAutoDetect);
}

void SettingsStore::setMeetingsRecordScreen(bool enabled)
{
    assignBool(m_meetingsRecordScreen, enabled, &SettingsStore::meetingsRecordScreenChanged, Key::meetingsRecordScreen);
}

void SettingsStore::setMeetingsCalendarSync(bool enabled)
{
    assignBool(m_meetingsCalendarSync, enabled, &SettingsStore::meetingsCalendarSyncChanged, Key::meetingsCalendarSync);
}

void SettingsStore::setMeetingsMacCalendar(bool enabled)
{
    assignBool(m_meetingsMacCalendar, enabled, &SettingsStore::meetingsMacCalendarChanged, Key::meetingsMacCalendar);
}

void SettingsStore::setMeetingsAutoAnalyze(bool enabled)
{
    assignBool(m_meetingsAutoAnalyze, enabled, &SettingsStore::meetingsAutoAnalyzeChanged, Key::meetingsAutoAnalyze);
}

void SettingsStore::setMode(DictationMode mode)
{
    publish(m_mode, mode, &SettingsStore::modeChanged);
    // The raw value is stored, not the enumeration itself, for whoever else reads this key.
    m_defaults.set(Key::mode, mode.rawValue());
}

void SettingsStore::setOverlayCompact(bool compact)
{
    assignBool(m_overlayCompact, compact, &SettingsStore::overlayCompactChanged, Key::overlayCompact);
}

void SettingsStore::setOverlayAnchor(OverlayAnchor anchor)
{
    publish(m_overlayAnchor, anchor, &SettingsStore::overlayAnchorChanged);
    // Must stay the form that rawValueReading() accepts, or the anchor falls back to TopCenter at
    // the next start.
    m_defaults.set(Key::overlayAnchor, anchor.rawValue());
}

void SettingsStore::setCaretGlow(bool enabled)
{
    assignBool(m_caretGlow, enabled, &SettingsStore::caretGlowChanged, Key::caretGlow);
}

void SettingsStore::setAutoInsert(bool enabled)
{
    assignBool(m_autoInsert, enabled, &SettingsStore::autoInsertChanged, Key::autoInsert);
}

void SettingsStore::setRegion(const QString& region)
{
    assignString(m_region, region, &SettingsStore::regionChanged, Key::region);
}

void SettingsStore::setTokenEndpoint(const QString& url)
{
    assignString(m_tokenEndpoint, url, &SettingsStore::tokenEndpointChanged, Key::tokenEndpoint);
}

void SettingsStore::setPreferredInputUID(const QString& uid)
{
    assignString(m_preferredInputUID, uid, &SettingsStore::preferredInputUIDChanged, Key::preferredInputUID);
}

void SettingsStore::setShortcut(const ShortcutConfiguration& shortcut)
{
    publish(m_shortcut, shortcut, &SettingsStore::shortcutChanged);
    // Always the current form, so a shortcut read in the older form is
    // rewritten at its first assignment.
    m_defaults.set(Key::shortcut, shortcut.toJson());
}

bool SettingsStore::isShortcutStored() const
{
    // Asks the defaults afresh instead of looking at m_shortcut, which holds a valid configuration
    // even when nothing is stored. It therefore turns true as soon as setShortcut() has written.
    return m_defaults.object(Key::shortcut).has_value();
}

void SettingsStore::setPreferredLanguageCode(const QString& code)
{
    // The language is announced before the lock is released, so for a moment listeners can see an
    // empty code with the lock still on. The release goes through the setter and is therefore
    // stored and announced as well.
    assignString(m_preferredLanguageCode, code, &SettingsStore::preferredLanguageCodeChanged,
                 Key::preferredLanguageCode);
    // Automatic detection has no language to lock to.
    if (code.isEmpty())
        setLanguageLock(false);
}

void SettingsStore::setLanguageLock(bool locked)
{
    assignBool(m_languageLock, locked, &SettingsStore::languageLockChanged, Key::languageLock);
}

void SettingsStore::setSpeakerDiarization(bool enabled)
{
    assignBool(m_speakerDiarization, enabled, &SettingsStore::speakerDiarizationChanged, Key::speakerDiarization);
}

// Publishes the wish first, then asks the desktop. Example: from false to true, registerApp()
// throws and the desktop reports false; the second pass sees true change to false and calls
// unregisterApp(), and whether that succeeds or throws, the loop ends there. Assigning the current
// value notifies but makes no request.
void SettingsStore::setLaunchAtLogin(bool enabled)
{
    bool previous = m_launchAtLogin;
    publish(m_launchAtLogin, enabled, &SettingsStore::launchAtLoginChanged);
    // A refused request leaves the property at what the desktop reports, which
    // asks once more for that state; after that the property simply follows
    // the desktop, so a desktop that keeps refusing cannot make this loop.
    for (int requests = 0; requests < 2 && m_launchAtLogin != previous; ++requests) {
        try {
            // Follows the property rather than the parameter, since in the second pass the
            // property holds the state the desktop reported.
            if (m_launchAtLogin)
                m_loginItems.registerApp();
            else
                m_loginItems.unregisterApp();
            // Success leaves the property at the requested value without asking the desktop again.
            return;
        } catch (const LoginItemError&) {
            // Not reported: the switch showing the real state is the answer.
        }
        // Must precede the publish below: the loop goes on only if the reported state differs from
        // the one just refused.
        previous = m_launchAtLogin;
        publish(m_launchAtLogin, m_loginItems.isEnabled(), &SettingsStore::launchAtLoginChanged);
    }
}

void SettingsStore::setStartHidden(bool hidden)
{
    assignBool(m_startHidden, hidden, &SettingsStore::startHiddenChanged, Key::startHidden);
}

void SettingsStore::setCloseMinimizes(bool minimizes)
{
    assignBool(m_closeMinimizes, minimizes, &SettingsStore::closeMinimizesChanged, Key::closeMinimizes);
}

void SettingsStore::setCaptureSystemAudio(bool enabled)
{
    assignBool(m_captureSystemAudio, enabled, &SettingsStore::captureSystemAudioChanged, Key::captureSystemAudio);
}

void SettingsStore::setMusicWhileDictating(MusicBehavior behavior)
{
    publish(m_musicWhileDictating, behavior, &SettingsStore::musicWhileDictatingChanged);
    m_defaults.set(Key::musicWhileDictating, behavior.rawValue());
}

void SettingsStore::setHistoryEnabled(bool enabled)
{
    assignBool(m_historyEnabled, enabled, &SettingsStore::historyEnabledChanged, Key::historyEnabled);
}

void SettingsStore::setHistoryRetention(HistoryRetention retention)
{
    // The order is publish, write, hook, so the hook finds the new retention both in the getter
    // and in the defaults.
    publish(m_historyRetention, retention, &SettingsStore::historyRetentionChanged);
    m_defaults.set(Key::historyRetention, retention.rawValue());
    // The hook may be empty, and calling an empty std::function throws.
    if (m_retentionChanged)
        m_retentionChanged();
}

void SettingsStore::setFirstTrialUsed(bool used)
{
    assignBool(m_firstTrialUsed, used, &SettingsStore::firstTrialUsedChanged, Key::firstTrialUsed);
}

void SettingsStore::setShortcutError(const QString& message)
{
    // Published only, with no key, because the message describes this run's registration attempt.
    publish(m_shortcutError, message, &SettingsStore::shortcutErrorChanged);
}

void SettingsStore::recordUsage(qint64 words, double seconds)
{
    // An infinite or undefined duration would stick in the total for good.
    if (words < 1 || !(seconds > 0) || !std::isfinite(seconds))
        return;
    qint64 totalWords = 0;
    // The word total stops at the largest qint64 instead of wrapping to a negative number.
    if (qAddOverflow(m_usageWords, words, &totalWords))
        totalWords = std::numeric_limits<qint64>::max();
    // Both totals are published before either is written; a listener to the first signal still
    // sees the old seconds.
    publish(m_usageWords, totalWords, &SettingsStore::usageWordsChanged);
    publish(m_usageSeconds, m_usageSeconds + seconds, &SettingsStore::usageSecondsChanged);
    m_defaults.set(Key::usageWords, m_usageWords);
    m_defaults.set(Key::usageSeconds, m_usageSeconds);
}

// Takes the token by value, because the coroutine may still need it after the caller's string is
// gone. Overlapping saves are numbered, and only the one with the latest number publishes.
QCoro::Task<> SettingsStore::saveEndpointToken(QString token)
{
    QPointer<SettingsStore> self(this);
    // Raised before the first suspension, so a checkKeychain() or an earlier save still waiting
    // finds its own number outdated. With saves 1 and 2 running, save 1 ends silently even if it
    // finishes last.
    const int save = ++m_endpointTokenSaves;
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty()) {
        co_await m_keychain.remove(KeychainAccount::endpointToken);
    } else {
        // A refusal is thrown from here, before anything is published.
        co_await m_keychain.set(trimmed, KeychainAccount::endpointToken);
    }
    // A later save has the last word.
    if (self && save == m_endpointTokenSaves)
        publish(m_hasEndpointToken, !trimmed.isEmpty(), &SettingsStore::hasEndpointTokenChanged);
}

#pragma once

#include "core/DictationMode.h"
#include "core/HistoryRetention.h"
#include "core/MusicBehavior.h"
#include "core/OverlayAnchor.h"
#include "core/ShortcutConfiguration.h"
#include "platform/SharedInstance.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

class KeychainStore;
class LoginItems;
class UserDefaults;

// The user's settings, which speech credentials are present, the usage counters,
// the try-out flag and the last shortcut-registration failure: one object that
// windows, panels and controllers share.
//
// Each setting is read once, when the store is built, and every assignment of a
// stored setting (also of an equal value) notifies, then writes that one key to
// the user defaults at once; nothing is saved in bulk. No defaults are
// registered: each one lives in the reading of its property.
class SettingsStore final : public QObject, public SharedInstance<SettingsStore>
{
    Q_OBJECT
    Q_PROPERTY(
        bool meetingsAutoDetect READ meetingsAutoDetect WRITE setMeetingsAutoDetect NOTIFY meetingsAutoDetectChanged)
    Q_PROPERTY(bool meetingsRecordScreen READ meetingsRecordScreen WRITE setMeetingsRecordScreen NOTIFY
                   meetingsRecordScreenChanged)
    Q_PROPERTY(bool meetingsCalendarSync READ meetingsCalendarSync WRITE setMeetingsCalendarSync NOTIFY
                   meetingsCalendarSyncChanged)
    Q_PROPERTY(bool meetingsMacCalendar READ meetingsMacCalendar WRITE setMeetingsMacCalendar NOTIFY
                   meetingsMacCalendarChanged)
    Q_PROPERTY(bool meetingsAutoAnalyze READ meetingsAutoAnalyze WRITE setMeetingsAutoAnalyze NOTIFY
                   meetingsAutoAnalyzeChanged)
    Q_PROPERTY(DictationMode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool overlayCompact READ overlayCompact WRITE setOverlayCompact NOTIFY overlayCompactChanged)
    Q_PROPERTY(OverlayAnchor overlayAnchor READ overlayAnchor WRITE setOverlayAnchor NOTIFY overlayAnchorChanged)
    Q_PROPERTY(bool caretGlow READ caretGlow WRITE setCaretGlow NOTIFY caretGlowChanged)
    Q_PROPERTY(bool autoInsert READ autoInsert WRITE setAutoInsert NOTIFY autoInsertChanged)
    Q_PROPERTY(QString region READ region WRITE setRegion NOTIFY regionChanged)
    Q_PROPERTY(QString tokenEndpoint READ tokenEndpoint WRITE setTokenEndpoint NOTIFY tokenEndpointChanged)
    Q_PROPERTY(
        QString preferredInputUID READ preferredInputUID WRITE setPreferredInputUID NOTIFY preferredInputUIDChanged)
    Q_PROPERTY(ShortcutConfiguration shortcut READ shortcut WRITE setShortcut NOTIFY shortcutChanged)
    Q_PROPERTY(QString preferredLanguageCode READ preferredLanguageCode WRITE setPreferredLanguageCode NOTIFY
                   preferredLanguageCodeChanged)
    Q_PROPERTY(bool languageLock READ languageLock WRITE setLanguageLock NOTIFY languageLockChanged)
    Q_PROPERTY(
        bool speakerDiarization READ speakerDiarization WRITE setSpeakerDiarization NOTIFY speakerDiarizationChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool startHidden READ startHidden WRITE setStartHidden NOTIFY startHiddenChanged)
    Q_PROPERTY(bool closeMinimizes READ closeMinimizes WRITE setCloseMinimizes NOTIFY closeMinimizesChanged)
    Q_PROPERTY(qint64 usageWords READ usageWords NOTIFY usageWordsChanged)
    Q_PROPERTY(double usageSeconds READ usageSeconds NOTIFY usageSecondsChanged)
    Q_PROPERTY(
        bool captureSystemAudio READ captureSystemAudio WRITE setCaptureSystemAudio NOTIFY captureSystemAudioChanged)
    Q_PROPERTY(MusicBehavior musicWhileDictating READ musicWhileDictating WRITE setMusicWhileDictating NOTIFY
                   musicWhileDictatingChanged)
    Q_PROPERTY(bool historyEnabled READ historyEnabled WRITE setHistoryEnabled NOTIFY historyEnabledChanged)
    Q_PROPERTY(HistoryRetention historyRetention READ historyRetention WRITE setHistoryRetention NOTIFY
                   historyRetentionChanged)
    // Decided once at start: a configured token endpoint means no master key is used.
    Q_PROPERTY(bool hasMasterKey READ hasMasterKey NOTIFY hasMasterKeyChanged)
    Q_PROPERTY(bool hasEndpointToken READ hasEndpointToken NOTIFY hasEndpointTokenChanged)
    Q_PROPERTY(bool keychainChecked READ keychainChecked NOTIFY keychainCheckedChanged)
    Q_PROPERTY(bool firstTrialUsed READ firstTrialUsed WRITE setFirstTrialUsed NOTIFY firstTrialUsedChanged)
    Q_PROPERTY(QString shortcutError READ shortcutError WRITE setShortcutError NOTIFY shortcutErrorChanged)

public:
    // Runs after a new history retention has been written, so the history can
    // drop what it no longer keeps.
    using RetentionHook = std::function<void()>;

    // Reads every setting from `defaults` and the login-item state from
    // `loginItems`, and asks `keychain` which credentials it holds (answered
    // later: see keychainChecked()). `configuredTokenEndpoint` is the build's
    // default token endpoint, used while none is stored. Loading writes only the
    // try-out migration and the retired "speech.frequentWordsEnabled".
    SettingsStore(UserDefaults& defaults, KeychainStore& keychain, LoginItems& loginItems,
                  QString configuredTokenEndpoint, RetentionHook retentionChanged, QObject* parent = nullptr);
    ~SettingsStore() override;

    bool meetingsAutoDetect() const { return m_meetingsAutoDetect; }
    void setMeetingsAutoDetect(bool enabled);
    bool meetingsRecordScreen() const { return m_meetingsRecordScreen; }
    void setMeetingsRecordScreen(bool enabled);
    bool meetingsCalendarSync() const { return m_meetingsCalendarSync; }
    void setMeetingsCalendarSync(bool enabled);
    bool meetingsMacCalendar() const { return m_meetingsMacCalendar; }
    void setMeetingsMacCalendar(bool enabled);
    bool meetingsAutoAnalyze() const { return m_meetingsAutoAnalyze; }
    void setMeetingsAutoAnalyze(bool enabled);

    // Written when chosen, but every start begins in the clean mode.
    DictationMode mode() const { return m_mode; }
    void setMode(DictationMode mode);

    bool overlayCompact() const { return m_overlayCompact; }
    void setOverlayCompact(bool compact);
    OverlayAnchor overlayAnchor() const { return m_overlayAnchor; }
    void setOverlayAnchor(OverlayAnchor anchor);
    bool caretGlow() const { return m_caretGlow; }
    void setCaretGlow(bool enabled);
    bool autoInsert() const { return m_autoInsert; }
    void setAutoInsert(bool enabled);

    // "eu" selects the speech service's EU endpoints, anything else the global ones.
    const QString& region() const { return m_region; }
    void setRegion(const QString& region);
    const QString& tokenEndpoint() const { return m_tokenEndpoint; }
    void setTokenEndpoint(const QString& url);
    // Empty for the system's default input.
    const QString& preferredInputUID() const { return m_preferredInputUID; }
    void setPreferredInputUID(const QString& uid);
    const ShortcutConfiguration& shortcut() const { return m_shortcut; }
    void setShortcut(const ShortcutConfiguration& shortcut);
    // Whether anything is stored under the shortcut's key, even data that does
    // not decode: a shortcut the user chose, which the app must not replace.
    bool isShortcutStored() const;
    // Empty for automatic detection, which also turns the language lock off.
    const QString& preferredLanguageCode() const { return m_preferredLanguageCode; }
    void setPreferredLanguageCode(const QString& code);
    bool languageLock() const { return m_languageLock; }
    void setLanguageLock(bool locked);
    bool speakerDiarization() const { return m_speakerDiarization; }
    void setSpeakerDiarization(bool enabled);

    // The desktop's own state, not a stored setting: assigning asks for the
    // change, and when that fails the property settles on what the desktop
    // reports instead.
    bool launchAtLogin() const { return m_launchAtLogin; }
    void setLaunchAtLogin(bool enabled);

    bool startHidden() const { return m_startHidden; }
    void setStartHidden(bool hidden);
    bool closeMinimizes() const { return m_closeMinimizes; }
    void setCloseMinimizes(bool minimizes);

    // Changed only by recordUsage().
    qint64 usageWords() const { return m_usageWords; }
    double usageSeconds() const { return m_usageSeconds; }

    bool captureSystemAudio() const { return m_captureSystemAudio; }
    void setCaptureSystemAudio(bool enabled);
    MusicBehavior musicWhileDictating() const { return m_musicWhileDictating; }
    void setMusicWhileDictating(MusicBehavior behavior);
    bool historyEnabled() const { return m_historyEnabled; }
    void setHistoryEnabled(bool enabled);
    // Assigning also runs the retention hook, after the write.
    HistoryRetention historyRetention() const { return m_historyRetention; }
    void setHistoryRetention(HistoryRetention retention);

    // Both false until the keychain has answered; then set once, and
    // hasEndpointToken changed only by saveEndpointToken().
    bool hasMasterKey() const { return m_hasMasterKey; }
    bool hasEndpointToken() const { return m_hasEndpointToken; }
    // Whether the keychain has said which credentials it holds. It is asked
    // without unlocking anything, so it answers unless the keychain itself does
    // not (then after the bus's time-out, as holding none).
    bool keychainChecked() const { return m_keychainChecked; }

    bool firstTrialUsed() const { return m_firstTrialUsed; }
    void setFirstTrialUsed(bool used);

    // Not stored: empty at every start.
    const QString& shortcutError() const { return m_shortcutError; }
    void setShortcutError(const QString& message);

    // Adds one dictation's or recording's size to the counters and writes both.
    // Ignored unless there is at least one word and a positive, finite duration.
    void recordUsage(qint64 words, double seconds);
    // Stores the account token, trimmed of blanks and line breaks, or removes it
    // when nothing is left. Throws KeychainError when storing fails; the old
    // token and hasEndpointToken then stay as they were.
    QCoro::Task<> saveEndpointToken(QString token);

signals:
    void meetingsAutoDetectChanged();
    void meetingsRecordScreenChanged();
    void meetingsCalendarSyncChanged();
    void meetingsMacCalendarChanged();
    void meetingsAutoAnalyzeChanged();
    void modeChanged();
    void overlayCompactChanged();
    void overlayAnchorChanged();
    void caretGlowChanged();
    void autoInsertChanged();
    void regionChanged();
    void tokenEndpointChanged();
    void preferredInputUIDChanged();
    void shortcutChanged();
    void preferredLanguageCodeChanged();
    void languageLockChanged();
    void speakerDiarizationChanged();
    void launchAtLoginChanged();
    void startHiddenChanged();
    void closeMinimizesChanged();
    void usageWordsChanged();
    void usageSecondsChanged();
    void captureSystemAudioChanged();
    void musicWhileDictatingChanged();
    void historyEnabledChanged();
    void historyRetentionChanged();
    void hasMasterKeyChanged();
    void hasEndpointTokenChanged();
    void keychainCheckedChanged();
    void firstTrialUsedChanged();
    void shortcutErrorChanged();
    // After the notification of any property: one place to hear every change.
    void changed();

private:
    template<typename T>
    void publish(T& field, T value, void (SettingsStore::*notify)());
    void assignBool(bool& field, bool value, void (SettingsStore::*notify)(), const QString& key);
    void assignString(QString& field, const QString& value, void (SettingsStore::*notify)(), const QString& key);
    void migrateFirstTrialUsed();
    QCoro::Task<> checkKeychain();

    UserDefaults& m_defaults;
    KeychainStore& m_keychain;
    LoginItems& m_loginItems;
    RetentionHook m_retentionChanged;

    // Read when the store is built; see the constructor.
    bool m_meetingsAutoDetect;
    bool m_meetingsRecordScreen;
    bool m_meetingsCalendarSync;
    bool m_meetingsMacCalendar;
    bool m_meetingsAutoAnalyze;
    DictationMode m_mode;
    bool m_overlayCompact;
    OverlayAnchor m_overlayAnchor;
    bool m_caretGlow;
    bool m_autoInsert;
    QString m_region;
    QString m_tokenEndpoint;
    QString m_preferredInputUID;
    ShortcutConfiguration m_shortcut;
    QString m_preferredLanguageCode;
    bool m_languageLock;
    bool m_speakerDiarization;
    bool m_launchAtLogin = false;
    bool m_startHidden;
    bool m_closeMinimizes;
    qint64 m_usageWords;
    double m_usageSeconds;
    bool m_captureSystemAudio;
    MusicBehavior m_musicWhileDictating;
    bool m_historyEnabled;
    HistoryRetention m_historyRetention;
    bool m_hasMasterKey = false;
    bool m_hasEndpointToken = false;
    bool m_keychainChecked = false;
    // Counts the token's saves, so an older answer never overwrites a newer save.
    int m_endpointTokenSaves = 0;
    bool m_firstTrialUsed = false;
    QString m_shortcutError;
};

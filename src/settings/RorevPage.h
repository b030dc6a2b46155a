#pragma once

#include <QWidget>

class AnchorPicker;
class QLabel;
class SettingsFieldButton;
class SettingsView;
class ShortcutRecorder;
class TamsoLabel;
class TamsoScrambleButton;
class TamsoSegmentedControl;
class TamsoToggleRow;
class UsageStatsRow;

// The Rorev page: the usage figures, the shortcut with automatic insertion
// and the Accessibility it needs, the recording panel and music while
// recording, the language and the microphone. Every control writes the
// settings store at once and shows the store's changes at once, in place.
class RorevPage final : public QWidget
{
    Q_OBJECT

public:
    explicit RorevPage(SettingsView& view, QWidget* parent = nullptr);

    // None while no word has been dictated.
    UsageStatsRow* usageRow() const { return m_usageRow; }
    QWidget* usageSlot() const { return m_usageSlot; }
    ShortcutRecorder* shortcutRecorder() const { return m_recorder; }
    QLabel* shortcutError() const { return m_shortcutError; }
    QWidget* shortcutDivider() const { return m_shortcutDivider; }
    TamsoToggleRow* autoInsertRow() const { return m_autoInsert; }
    QWidget* accessibilityGrantedLine() const { return m_accessibilityGranted; }
    QWidget* accessibilityMissingLine() const { return m_accessibilityMissing; }
    TamsoScrambleButton* enableAccessibilityButton() const { return m_enableAccessibility; }
    TamsoToggleRow* caretGlowRow() const { return m_caretGlow; }
    TamsoSegmentedControl* musicControl() const { return m_music; }
    TamsoLabel* musicDescription() const { return m_musicDescription; }
    TamsoToggleRow* compactRow() const { return m_compact; }
    AnchorPicker* anchorPicker() const { return m_anchors; }
    SettingsFieldButton* languageButton() const { return m_languageButton; }
    TamsoToggleRow* languageLockRow() const { return m_languageLock; }
    SettingsFieldButton* microphoneButton() const { return m_microphoneButton; }
    TamsoScrambleButton* refreshButton() const { return m_refresh; }

    // The action of "Enable Accessibility": asks for the access when it is
    // missing (the press is the consent), then watches for the answer.
    void enableAccessibility();
    // The language button's action: the language picker under it.
    void openLanguagePicker();

private:
    QWidget* makeShortcutSection();
    QWidget* makeRecordingSection();
    QWidget* makeLanguageSection();
    QWidget* makeMicrophoneSection();
    void followUsage();
    void followShortcutError();
    void followAccessibility();
    void followMusic();
    void followLanguage();
    void followMicrophone();

    SettingsView& m_view;
    QWidget* m_usageSlot = nullptr;
    UsageStatsRow* m_usageRow = nullptr;
    ShortcutRecorder* m_recorder = nullptr;
    QLabel* m_shortcutError = nullptr;
    QWidget* m_shortcutDivider = nullptr;
    TamsoToggleRow* m_autoInsert = nullptr;
    QWidget* m_accessibilityGranted = nullptr;
    QWidget* m_accessibilityMissing = nullptr;
    TamsoScrambleButton* m_enableAccessibility = nullptr;
    TamsoToggleRow* m_caretGlow = nullptr;
    TamsoSegmentedControl* m_music = nullptr;
    TamsoLabel* m_musicDescription = nullptr;
    TamsoToggleRow* m_compact = nullptr;
    AnchorPicker* m_anchors = nullptr;
    SettingsFieldButton* m_languageButton = nullptr;
    TamsoToggleRow* m_languageLock = nullptr;
    SettingsFieldButton* m_microphoneButton = nullptr;
    TamsoScrambleButton* m_refresh = nullptr;
};

#pragma once

#include "core/DictationStatus.h"
#include "core/SpeechAccessReadiness.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>

class Clock;
class CompositingManager;
class DictationController;
class FlagImageCache;
class GridFrame;
class LanguageButton;
class LanguagePicker;
class NoticeRow;
class QLabel;
class Scheduler;
class SettingsStore;
class TamsoAccountStore;
class TamsoButton;
class TamsoLabel;

// Onboarding's try-out page: the recognition language, a sentence in it to
// read aloud, and a real dictation in onboarding's try-out mode whose live
// transcript fills the card; below it one notice on whether speech access is
// set up, whether the free test is used, and whether the test worked. It owns
// nothing but the open language picker: everything it shows is read again
// from the settings, the account and the dictation controller at each change.
class TryStep final : public QWidget
{
    Q_OBJECT

public:
    struct Dependencies
    {
        SettingsStore& settings;
        TamsoAccountStore& account;
        FlagImageCache& flags;
        const CompositingManager& compositor;
        const Clock& clock;
        Scheduler& scheduler;
    };

    struct Notice
    {
        QString text;
        QColor tint;
        bool checked = false;

        friend bool operator==(const Notice&, const Notice&) = default;
    };

    static constexpr int transcriptMinimumHeight = 96;

    // The one notice under the card, if any: a failure's own text first, then
    // the readiness notices.
    static std::optional<Notice> notice(const DictationStatus& status, const SpeechAccessReadiness& readiness,
                                        const QString& transcript);
    // Whether "Start speaking" / "Stop test" can be pressed. A try-out under
    // way can always be stopped: its own credential may use up the free test
    // before any word arrives.
    static bool buttonEnabled(const DictationStatus& status, const SpeechAccessReadiness& readiness,
                              const QString& transcript, bool onboardingTrial);

    explicit TryStep(Dependencies dependencies, QWidget* parent = nullptr);
    ~TryStep() override;

    // The controller start-up made; none before.
    void setController(DictationController* controller);

    SpeechAccessReadiness readiness() const;
    bool hasContinuingAccess() const { return readiness().hasContinuingAccess(); }
    bool connectionReady() const { return readiness().connectionReady(); }

    // The button's action: starts the try-out when nothing runs, stops it
    // while it runs, and leaves a dictation the shortcut started alone.
    void pressTryButton();
    // Opens the language picker above the language button.
    void openLanguagePicker();
    bool showsLanguagePicker() const;
    LanguagePicker* languagePicker() const;

    GridFrame* card() const { return m_card; }
    LanguageButton* languageButton() const { return m_languageButton; }
    TamsoLabel* sentenceLabel() const { return m_sentence; }
    QLabel* listeningLabel() const { return m_listening; }
    TamsoLabel* transcriptLabel() const { return m_transcript; }
    TamsoButton* tryButton() const { return m_button; }
    // The notice shown now; none while there is none.
    NoticeRow* noticeRow() const { return m_notice; }

private:
    QWidget* makeLanguageBand(QWidget* parent);
    QWidget* makeSentenceBand(QWidget* parent);
    void showLanguage();
    void showState();
    void showNotice(const std::optional<Notice>& notice);

    Dependencies m_dependencies;
    QPointer<DictationController> m_controller;
    QPointer<LanguagePicker> m_picker;
    GridFrame* m_card = nullptr;
    LanguageButton* m_languageButton = nullptr;
    TamsoLabel* m_sentence = nullptr;
    QLabel* m_listening = nullptr;
    TamsoLabel* m_transcript = nullptr;
    TamsoButton* m_button = nullptr;
    QWidget* m_noticeSlot = nullptr;
    NoticeRow* m_notice = nullptr;
    std::optional<Notice> m_shownNotice;
};

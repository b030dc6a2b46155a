#pragma once

#include "core/DictationStatus.h"
#include "meetings/prompt/MeetingPromptModel.h"
#include "platform/AsyncSleep.h"
#include "shortcut/ShortcutRecorder.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class AccessibilityTrust;
class AccountStep;
class Clock;
class CompositingManager;
class DictationController;
class FlagImageCache;
class MacStep;
class MeetingPromptController;
class MeetingsStep;
class MicrophonePermission;
class OnboardingFooter;
class OnboardingHeader;
class QRandomGenerator;
class QStackedWidget;
class Scheduler;
class SettingsStore;
class SystemSettings;
class TamsoAccountStore;
class TryStep;
class UserDefaults;
class WelcomeStep;

// The whole onboarding flow inside its window: the header naming the page,
// the page, and the footer that moves between pages. It holds the little
// state the pages share (the page, what it last read of the two permissions,
// and the meetings page's sample prompt) and keeps nothing on disk but the
// flag "Finish setup" sets.
//
// While the permissions page is on screen and Accessibility is missing, it
// reads both permissions at once and then every half second; it reads them
// again whenever the application becomes active.
class OnboardingView final : public QWidget
{
    Q_OBJECT

public:
    struct Dependencies
    {
        SettingsStore& settings;
        TamsoAccountStore& account;
        FlagImageCache& flags;
        // Whether the language picker can cast its shadow.
        const CompositingManager& compositor;
        // The shared prompt's controller, which the sample card's buttons
        // would answer; the card takes no clicks.
        MeetingPromptController& promptAnswers;
        // Where "Finish setup" keeps its flag.
        UserDefaults& defaults;
        MicrophonePermission& microphone;
        AccessibilityTrust& accessibility;
        SystemSettings& systemSettings;
        // The dictation controller, which start-up makes after this window
        // may have been; null until then.
        std::function<DictationController*()> dictationController;
        ShortcutRecorder::Services shortcutRecorder;
        // "Restart Tamso": a new instance takes this one's place.
        std::function<void()> relaunch;
        // After "Finish setup" kept its flag and closed the window; may be empty.
        std::function<void()> setupFinished;
        const Clock& clock;
        Scheduler& scheduler;
        QRandomGenerator& random;
    };

    static constexpr std::chrono::milliseconds pollInterval {500};
    // No permission on Linux depends on where the program lies, so every copy
    // counts as the installed one.
    static constexpr bool runsInstalledCopy = true;

    OnboardingView(Dependencies dependencies, int initialStep, QWidget* parent = nullptr);
    ~OnboardingView() override;

    // The page, counted from 0.
    int step() const { return m_step; }
    QString stepTitle() const;
    QString stepSubtitle() const;
    bool canContinue() const;

    bool microphoneGranted() const { return m_microphoneGranted; }
    bool accessibilityGranted() const { return m_accessibilityGranted; }
    bool accessibilityRequested() const { return m_accessibilityRequested; }
    QString permissionHelp() const;

    // The footer's actions.
    void goBack();
    void goOn();
    // Keeps the flag that onboarding is done and closes the window; nothing
    // else is saved, reset or started, and the page stays.
    void finishSetup();

    // The permissions page's actions.
    void refreshPermissions();
    void requestMicrophone();
    void requestAccessibility();
    void openAccessibilitySettings();

    // The window came on screen, or left it (closed, or hidden by the app;
    // not minimised). Leaving ends the polling and onboarding's try-out.
    void appeared();
    void disappeared();
    bool isPolling() const { return m_polling; }

    OnboardingHeader* header() const { return m_header; }
    OnboardingFooter* footer() const { return m_footer; }
    WelcomeStep* welcomeStep() const { return m_welcomeStep; }
    MacStep* macStep() const { return m_macStep; }
    AccountStep* accountStep() const { return m_accountStep; }
    TryStep* tryStep() const { return m_tryStep; }
    MeetingsStep* meetingsStep() const { return m_meetingsStep; }
    // The sample prompt of the meetings page; never the shared prompt's.
    MeetingPromptModel& promptModel() { return m_promptModel; }
    bool showsLanguagePicker() const;
    QWidget* currentPage() const;

signals:
    void stepChanged();

private:
    void setStep(int step);
    DictationStatus dictationStatus() const;
    void followController();
    void showState();
    void restartPolling();
    void stopPolling();
    QCoro::Task<> pollPermissions(quint64 generation);
    QCoro::Task<> askForMicrophone();

    Dependencies m_dependencies;
    int m_step;
    bool m_microphoneGranted;
    bool m_accessibilityGranted;
    bool m_accessibilityRequested = false;
    bool m_offersAccessibilitySettings;
    bool m_onScreen = false;
    bool m_polling = false;
    quint64 m_pollGeneration = 0;
    SleepWaker m_pollWaker;
    QPointer<DictationController> m_controller;
    MeetingPromptModel m_promptModel;

    OnboardingHeader* m_header = nullptr;
    QStackedWidget* m_pages = nullptr;
    WelcomeStep* m_welcomeStep = nullptr;
    MacStep* m_macStep = nullptr;
    AccountStep* m_accountStep = nullptr;
    TryStep* m_tryStep = nullptr;
    MeetingsStep* m_meetingsStep = nullptr;
    OnboardingFooter* m_footer = nullptr;
};

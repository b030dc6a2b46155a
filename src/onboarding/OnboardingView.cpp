/*
 * Joins the header, the five pages and the footer around one step number and the permission flags.
 * Signals from the footer and the permissions page change that state, and showState() then passes
 * it on. appeared() and disappeared() mark the time on screen; in between, a coroutine polls the
 * permissions while their page is the current one. The dictation controller is looked up again at
 * each showState(), because it can appear or change during the window's life.
 */
#include "onboarding/OnboardingView.h"

#include "design/GridFrame.h"
#include "design/WidgetBuilders.h"
#include "dictation/DictationController.h"
#include "onboarding/AccountStep.h"
#include "onboarding/MacStep.h"
#include "onboarding/MeetingsStep.h"
#include "onboarding/OnboardingFooter.h"
#include "onboarding/OnboardingHeader.h"
#include "onboarding/OnboardingSteps.h"
#include "onboarding/OnboardingWindowController.h"
#include "onboarding/PermissionHelp.h"
#include "onboarding/TryStep.h"
#include "onboarding/WelcomeStep.h"
#include "platform/AccessibilityTrust.h"
#include "platform/MicrophonePermission.h"
#include "platform/SystemSettings.h"
#include "platform/UserDefaults.h"

#include <QGuiApplication>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <qcoro/qcorofuture.h>

#include <algorithm>

// The permissions are read here so that the first showState() has real values. These reads go
// through m_dependencies, not the moved-from parameter, so that member must stay declared before
// the ones set from it. Polling waits for appeared().
OnboardingView::OnboardingView(Dependencies dependencies, int initialStep, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies))
    , m_step(initialStep)
    , m_microphoneGranted(m_dependencies.microphone.isGranted())
    , m_accessibilityGranted(m_dependencies.accessibility.isProcessTrusted())
    , m_offersAccessibilitySettings(m_dependencies.systemSettings.hasAccessibilitySettings())
    , m_promptModel(m_dependencies.clock)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new OnboardingHeader(m_step, m_dependencies.clock, m_dependencies.scheduler, this);
    column->addWidget(m_header);
    column->addWidget(WidgetBuilders::divider(this));

    // The pages lay their items in a GridFrame's gutter, so the page keeps that much less.
    const int inset = OnboardingSteps::pageInset - GridFrame::gutter;
    m_pages = new QStackedWidget;
    // Refers to the member, since the parameter of the same type has been moved from.
    const Dependencies& d = m_dependencies;
    // The pages are made without a parent; adding them to the stack below gives them one.
    m_welcomeStep = new WelcomeStep(d.settings, d.clock, d.scheduler);
    m_macStep = new MacStep(d.settings, d.shortcutRecorder, d.clock, d.scheduler, d.random);
    m_accountStep = new AccountStep(d.settings, d.account, d.clock, d.scheduler, d.random);
    m_tryStep = new TryStep({
        .settings = d.settings,
        .account = d.account,
        .flags = d.flags,
        .compositor = d.compositor,
        .clock = d.clock,
        .scheduler = d.scheduler,
    });
    m_meetingsStep = new MeetingsStep(
        {
            .settings = d.settings,
            .account = d.account,
            .promptAnswers = d.promptAnswers,
            .clock = d.clock,
            .scheduler = d.scheduler,
            .random = d.random,
        },
        m_promptModel);
    // In the order of the steps.
    for (QWidget* page :
         std::initializer_list<QWidget*> {m_welcomeStep, m_macStep, m_accountStep, m_tryStep, m_meetingsStep})
        m_pages->addWidget(page);
    column->addWidget(WidgetBuilders::padded(m_pages, QMargins(inset, inset, inset, inset), this), 1);

    column->addWidget(WidgetBuilders::divider(this));
    m_footer = new OnboardingFooter(m_dependencies.clock, m_dependencies.scheduler, m_dependencies.random, this);
    column->addWidget(m_footer);

    connect(m_footer, &OnboardingFooter::backClicked, this, &OnboardingView::goBack);
    connect(m_footer, &OnboardingFooter::continueClicked, this, &OnboardingView::goOn);
    connect(m_footer, &OnboardingFooter::finishClicked, this, &OnboardingView::finishSetup);
    connect(m_macStep, &MacStep::microphoneRequested, this, &OnboardingView::requestMicrophone);
    connect(m_macStep, &MacStep::accessibilityRequested, this, &OnboardingView::requestAccessibility);
    connect(m_macStep, &MacStep::accessibilitySettingsRequested, this, &OnboardingView::openAccessibilitySettings);
    connect(m_macStep, &MacStep::checkAgainRequested, this, &OnboardingView::refreshPermissions);
    connect(m_macStep, &MacStep::restartRequested, this, [this] {
        if (m_dependencies.relaunch)
            m_dependencies.relaunch();
    });
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Permissions may have been changed in the desktop's settings meanwhile.
            if (state == Qt::ApplicationActive && m_onScreen)
                refreshPermissions();
        });
    }

    // Clamping keeps the index valid: 9 would select page 4, and -1 page 0.
    m_pages->setCurrentIndex(std::clamp(m_step, 0, OnboardingSteps::stepCount - 1));
    showState();
}

OnboardingView::~OnboardingView()
{
    // The sample card watches the prompt model, which goes before the pages would.
    delete m_meetingsStep;
    // A sleeping poll ends at its next turn of the event loop instead of
    // waiting on a waker that is gone.
    m_pollWaker.wake();
}

QString OnboardingView::stepTitle() const
{
    return OnboardingSteps::stepTitle(m_step);
}

QString OnboardingView::stepSubtitle() const
{
    return OnboardingSteps::stepSubtitle(m_step);
}

bool OnboardingView::canContinue() const
{
    return OnboardingSteps::canContinue(m_step, m_microphoneGranted, dictationStatus());
}

QString OnboardingView::permissionHelp() const
{
    // The leading :: reaches the free function; without it the name would find this member.
    return ::permissionHelp(runsInstalledCopy, m_accessibilityRequested, m_accessibilityGranted);
}

bool OnboardingView::showsLanguagePicker() const
{
    return m_tryStep->showsLanguagePicker();
}

QWidget* OnboardingView::currentPage() const
{
    return m_pages->currentWidget();
}

void OnboardingView::goBack()
{
    // Never stops a dictation, the try-out's included.
    setStep(m_step - 1);
}

void OnboardingView::goOn()
{
    setStep(m_step + 1);
}

void OnboardingView::finishSetup()
{
    // Stored before closing, so whatever runs on close already finds the setup marked as
    // completed.
    m_dependencies.defaults.set(OnboardingWindowController::completedKey, true);
    window()->close();
    if (m_dependencies.setupFinished)
        m_dependencies.setupFinished();
}

void OnboardingView::setStep(int step)
{
    // Set first, because showState(), canContinue() and the poll read it. The signal goes out
    // last, when header, page and footer agree on the new step.
    m_step = step;
    m_header->setStep(step);
    m_pages->setCurrentIndex(std::clamp(step, 0, OnboardingSteps::stepCount - 1));
    showState();
    // This serves leaving a page as well: the old poll is ended, and the new one returns at once
    // unless the step is macStep.
    if (m_onScreen)
        restartPolling();
    emit stepChanged();
}

void OnboardingView::refreshPermissions()
{
    m_microphoneGranted = m_dependencies.microphone.isGranted();
    m_accessibilityGranted = m_dependencies.accessibility.isProcessTrusted();
    m_offersAccessibilitySettings = m_dependencies.systemSettings.hasAccessibilitySettings();
    showState();
}

void OnboardingView::requestMicrophone()
{
    // The task is dropped on purpose: a QCoro coroutine starts at once and runs on without its
    // Task object.
    askForMicrophone();
}

QCoro::Task<> OnboardingView::askForMicrophone()
{
    const QPointer<OnboardingView> self(this);
    // No look at the status first: a second press asks again.
    const bool granted = co_await m_dependencies.microphone.requestAccess();
    // The view may have been destroyed during the wait, so no member may be touched before this
    // test.
    if (!self)
        co_return;
    m_microphoneGranted = granted;
    showState();
}

void OnboardingView::requestAccessibility()
{
    // Set before refreshPermissions(), which passes it on to the help text.
    m_accessibilityRequested = true;
    AccessibilityTrust& trust = m_dependencies.accessibility;
    if (!trust.isProcessTrusted())
        trust.requestAccess();
    // Reads the result of the request, so the settings open only if access is still not granted.
    refreshPermissions();
    if (!m_accessibilityGranted)
        openAccessibilitySettings();
}

void OnboardingView::openAccessibilitySettings()
{
    // A panel that does not start says nothing: the page's other ways out stay.
    m_dependencies.systemSettings.openAccessibilitySettings();
}

void OnboardingView::appeared()
{
    // From here on, setStep() restarts the poll and a return to the application reads the
    // permissions again.
    m_onScreen = true;
    restartPolling();
    showState();
}

void OnboardingView::disappeared()
{
    m_onScreen = false;
    stopPolling();
    // Only onboarding's own try-out ends with the window: a dictation the
    // shortcut started meanwhile is the user's and goes on to deliver.
    followController();
    if (m_controller && m_controller->isOnboardingTrial() && m_controller->status().isActive())
        m_controller->cancel();
}

DictationStatus OnboardingView::dictationStatus() const
{
    return m_controller ? m_controller->status() : DictationStatus();
}

void OnboardingView::followController()
{
    // An empty getter and a null result both mean that there is no controller yet.
    DictationController* controller =
        m_dependencies.dictationController ? m_dependencies.dictationController() : nullptr;
    // showState() comes here each time, so without this return statusChanged would be connected
    // again and again.
    if (controller == m_controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller)
        connect(m_controller, &DictationController::statusChanged, this, &OnboardingView::showState);
    m_tryStep->setController(m_controller);
}

void OnboardingView::showState()
{
    // The controller may have been made since the window was.
    followController();
    // The back button is hidden on step 0, which keeps goBack() from reaching -1. On step 1 with
    // only the microphone granted, the footer gets continueWithoutRealtimeTyping, enabled.
    m_footer->showState(m_step >= 1, OnboardingSteps::primary(m_step, m_microphoneGranted, m_accessibilityGranted),
                        canContinue());
    m_macStep->showState(MacStep::State {
        .microphoneGranted = m_microphoneGranted,
        .accessibilityGranted = m_accessibilityGranted,
        .accessibilityRequested = m_accessibilityRequested,
        .offersAccessibilitySettings = m_offersAccessibilitySettings,
        .help = permissionHelp(),
    });
}

void OnboardingView::restartPolling()
{
    // Stopping comes first because it raises the generation that the new poll is given. If it goes
    // from 3 to 4, a poll still asleep with 3 wakes, sees 4 and returns.
    stopPolling();
    pollPermissions(m_pollGeneration);
}

void OnboardingView::stopPolling()
{
    // Waking alone would only cut the sleep short and let the loop go on; the changed number is
    // what ends it.
    ++m_pollGeneration;
    m_polling = false;
    m_pollWaker.wake();
}

QCoro::Task<> OnboardingView::pollPermissions(quint64 generation)
{
    // Up to the first co_await this runs inside the caller, so the first read is done before
    // restartPolling() returns.
    if (m_step != OnboardingSteps::macStep)
        co_return;
    const QPointer<OnboardingView> self(this);
    m_polling = true;
    // One read at a time: the next waits until this one has returned and half
    // a second has passed, however long a read took.
    while (!m_accessibilityGranted) {
        refreshPermissions();
        co_await asyncSleep(m_dependencies.scheduler, pollInterval, &m_pollWaker);
        // The pointer is tested first, since m_pollGeneration belongs to the view and cannot be
        // read once that is gone.
        if (!self || generation != m_pollGeneration)
            co_return;
    }
    // Reached only with accessibility granted. The early return above leaves the flag alone:
    // stopPolling() has cleared it already, and a newer poll may have set it since.
    m_polling = false;
}

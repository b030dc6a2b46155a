/*
 * Builds and wires the application: the constructor creates the stores, platform adapters, windows
 * and meeting services as members and hands them to each other by reference or callback. launch()
 * then parses the arguments and passes control to the delegate. When the delegate emits started,
 * the dictation controller and the tray are made, in that order. Until then the controller, menu
 * and tray pointers are null, so the callbacks wired in the constructor test for that or pass the
 * null on. The destructor frees these late objects first, while the members they refer to still
 * exist.
 */
#include "app/AppServices.h"

#include "app/AppRelauncher.h"
#include "app/LaunchArguments.h"
#include "app/TrayTexts.h"
#include "design/FontRegistrar.h"
#include "meetings/capture/MeetingBadgeWindow.h"
#include "meetings/capture/ScreenRecorder.h"
#include "meetings/prompt/MeetingPromptWindow.h"
#include "onboarding/OnboardingWindow.h"
#include "overlay/CaretGlowWindow.h"
#include "overlay/NotchPanelController.h"
#include "overlay/RecordingPanelWindow.h"
#include "platform/AppResources.h"
#include "platform/linux/desktop/AppcastUpdater.h"
#include "platform/linux/desktop/GioAppLauncher.h"
#include "platform/linux/gst/GstFrameSource.h"
#include "platform/linux/gst/GstMovieWriter.h"
#include "settings/SettingsWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

// The threshold is warning, so the debug line at the end of setUpTray() stays silent unless a
// logging rule enables this category.
Q_LOGGING_CATEGORY(lcStartup, "tamso.startup", QtWarningMsg)

namespace {

// The vendor's hosts, the build's token endpoint as this app was told it, and
// the model the user's defaults name.
SpeechServiceConfiguration speechServices(const AppInfo& info, const UserDefaults& defaults)
{
    // Whatever is not overridden below keeps its standard value.
    SpeechServiceConfiguration configuration = SpeechServiceConfiguration::standard();
    configuration.defaultTokenEndpoint = info.defaultTokenEndpoint;
    // Read once, while the pipeline is being built: a model name stored later does not reach this
    // configuration.
    configuration.model = SpeechServiceConfiguration::storedModel(defaults);
    return configuration;
}

} // namespace

// C++ constructs members in the order the class declares them, whatever the order written here, so
// a service must be declared after those it uses during its own construction. Some are bound to
// members listed further down: the settings' callback reaches m_history, and the recorder and the
// badge controller refer to each other. Such a reference or lambda may be stored at once, but not
// used until its target exists. Without an X display m_display is null: the adapters get a null
// pointer and no keyboard layout is made. Audio sources, capture and microphone activity share one
// Pulse connection.
AppServices::AppServices(AppInfo info)
    : m_info(std::move(info))
    , m_resources(AppResources::folder())
    , m_paths(AppPaths::fromEnvironment())
    // A settings file with one stray comma must not be replaced because the app started.
    , m_defaults(m_paths.defaultsFile(), m_clock, JsonFileUserDefaults::StartupWrites::HeldWhileUnreadable)
    , m_display(X11Display::open())
    , m_secrets(KeychainStore::serviceName)
    , m_keychain(m_secrets)
    , m_installation(TamsoInstallationIdentity::defaultFilePath(m_paths), m_keychain, m_clock)
    , m_loginItems(m_paths.configHome(), QCoreApplication::applicationFilePath())
    , m_settings(m_defaults, m_keychain, m_loginItems, m_info.defaultTokenEndpoint,
                 [this] { m_history.applyRetention(); })
    , m_history(m_paths, m_clock, [this] { return m_settings.historyRetention(); })
    , m_meetings(m_paths, m_clock, m_scheduler)
    , m_account(m_settings, m_defaults, m_webAuth, m_scheduler, m_info)
    , m_flags(m_resources)
    , m_soundOutput(m_scheduler)
    , m_sounds(m_resources, m_soundOutput)
    , m_music(m_mediaPlayers, [this] { return m_settings.musicWhileDictating(); })
    , m_accessibility(m_display.get())
    , m_windows(m_display.get())
    , m_compositor(m_display.get())
    , m_hotKeys(m_display.get())
    , m_shortcutInput(m_display.get())
    , m_keyboardLayout(m_display ? std::make_unique<XkbKeyboardLayout>(*m_display) : nullptr)
    , m_probeLog(ProbeLog::pathIn(m_paths))
    , m_keys(m_display.get(), m_clock, m_scheduler)
    , m_insertion({m_accessibility, m_windows, m_focus, m_keys, m_clipboard, m_primarySelection, m_scheduler,
                   m_insertionProbe, m_probeLog})
    , m_caretReader(m_focus, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0)
    , m_caretGlow({
          .settings = m_settings,
          .locator = m_caretLocator,
          .targetProcessId = [this] { return targetProcessId(); },
          .screens = m_screens,
          .compositor = m_compositor,
          .makeWindow =
              [this](CaretGlowModel& model) { return std::make_unique<CaretGlowWindow>(model, m_clock, m_scheduler); },
          .clock = m_clock,
          .scheduler = m_scheduler,
      })
    , m_caretProbe({
          .probe = m_insertionProbe,
          .log = m_probeLog,
          .locator = m_caretLocator,
          .reader = m_caretReader,
          .targetProcessId = [this] { return targetProcessId(); },
          .windows = m_windows,
          // An X display to read windows on and an accessibility bus to read fields over.
          .trusted = [this] { return m_display && m_focus.isConnected(); },
          .scheduler = m_scheduler,
      })
    , m_pulse(std::make_shared<PulseConnection>(m_speechIo.thread()))
    , m_audioSources(m_pulse)
    , m_captureBackend(m_pulse)
    , m_pipeline({
          .credentialSources = SpeechCredentialSources::fromStores(m_settings, m_keychain, m_installation),
          .configuration = speechServices(m_info, m_defaults),
          .network = m_network,
          .speechIo = m_speechIo,
          .speechIoScheduler = m_scheduler,
          .speechIoClock = m_clock,
          .microphonePermission = m_microphonePermission,
          .audioSources = m_audioSources,
          .captureBackend = m_captureBackend,
      })
    , m_historyWindow({
          .history = m_history,
          .clipboard = m_clipboard,
          .clock = m_clock,
          .scheduler = m_scheduler,
          .random = *QRandomGenerator::global(),
          .settingsWindow = [this] { return m_settingsWindow.window(); },
      })
    , m_onboardingWindow({
          .settings = m_settings,
          .account = m_account,
          .flags = m_flags,
          .compositor = m_compositor,
          .promptAnswers = m_meetingPrompt,
          .defaults = m_defaults,
          .microphone = m_microphonePermission,
          .accessibility = m_accessibility,
          .systemSettings = m_systemSettings,
          .dictationController = [this] { return m_controller.get(); },
          .shortcutRecorder = shortcutRecorderServices(),
          .relaunch = [this] { relaunch(); },
          .setupFinished = [this] { m_setupFinishedNotice.setupFinished(); },
          .clock = m_clock,
          .scheduler = m_scheduler,
          .random = *QRandomGenerator::global(),
      })
    , m_voiceMeetings(m_network, m_settings, m_keychain, m_clock, m_scheduler)
    , m_meetingIntelligence(m_voiceMeetings, m_meetings, m_account, m_clock)
    , m_meetingUsage(m_voiceMeetings, m_meetingIntelligence)
    , m_reviewWindow({
          .store = m_meetings,
          .intelligence = m_meetingIntelligence,
          .account = m_account,
          .clipboard = m_clipboard,
          .clock = m_clock,
          .scheduler = m_scheduler,
          .random = *QRandomGenerator::global(),
          .dates = NotesDateFormatter::user(),
          .accountSettings =
              [this] {
                  // The tab goes through the router before the window is asked for, so the caller
                  // gets a settings window with the account page already chosen.
                  m_router.setTab(SettingsTab::Account);
                  return m_settingsWindow.window();
              },
          .openFile = [this](const QString& path) { m_fileOpener.start(QUrl::fromLocalFile(path)); },
      })
    , m_meetingPrompt({
          .makeWindow =
              [this](MeetingPromptModel& model, MeetingPromptController& answers) {
                  // The model and the answers come in as arguments from the prompt controller; the
                  // lambda itself adds just the shared clock, scheduler and random source. It
                  // captures this, so those members are looked up when the window is made, not
                  // when the lambda is stored.
                  return std::make_unique<MeetingPromptWindow>(MeetingPromptView::Dependencies {
                      .model = model,
                      .answers = answers,
                      .clock = m_clock,
                      .scheduler = m_scheduler,
                      .random = *QRandomGenerator::global(),
                  });
              },
          .context = {m_screens, m_windows, m_compositor, m_clock, m_scheduler},
      })
    , m_meetingPipe(m_speechIo.make<MeetingAudioPipe>())
    , m_recorder({
          .settings = m_settings,
          .pipeline = m_pipeline,
          .pipe = *m_meetingPipe,
          .store = m_meetings,
          .prompt = m_meetingPrompt,
          .badge = m_meetingBadge,
          .clock = m_clock,
          .scheduler = m_scheduler,
          .makeScreenRecorder =
              [](const QString& path) {
                  // Each call makes a new frame source and a new movie writer and gives both to
                  // the recorder, so two recordings share no capture state.
                  return std::make_unique<ScreenRecorder>(path, std::make_unique<GstFrameSource>(),
                                                          std::make_unique<GstMovieWriter>());
              },
          .openReview = [this](const QUuid& id) { m_reviewWindow.show(id); },
          .playSound = [this](QStringView name) { m_sounds.playFile(name); },
          .reportUsage = [this](double seconds) { m_meetingUsage.report(seconds); },
          .notesAvailable = [this] { return m_meetingIntelligence.isAvailable(); },
          .requestNotes = [this](const QUuid& id) { m_meetingIntelligence.analyze(id); },
      })
    , m_meetingBadge({
          .makeWindow =
              [this](FloatingPanelModel& model) {
                  // The badge view needs the recorder, and the recorder is constructed with a
                  // reference to the badge controller. Making the window in a factory breaks that
                  // circle: m_recorder is not touched until a badge is wanted.
                  return std::make_unique<MeetingBadgeWindow>(MeetingBadgeView::Dependencies {
                      .model = model,
                      .recorder = m_recorder,
                      .clock = m_clock,
                      .scheduler = m_scheduler,
                      .random = *QRandomGenerator::global(),
                  });
              },
          .context = {m_screens, m_windows, m_compositor, m_clock, m_scheduler},
      })
    , m_appointmentTimes(IcuDateFormatter::userLocale(), QString(), IcuDateFormatter::Style::None,
                         IcuDateFormatter::Style::Short)
    , m_appointmentsSync({
          .api = m_voiceMeetings,
          .intelligence = m_meetingIntelligence,
          .settings = m_settings,
          .recorder = m_recorder,
          .prompts = m_meetingPrompt,
          .clock = m_clock,
          .scheduler = m_scheduler,
          .startTimes = m_appointmentTimes,
      })
    , m_applicationWindows(m_display.get())
    , m_microphoneActivity(m_pulse)
    , m_meetingDetector({
          .settings = m_settings,
          .recorder = m_recorder,
          .prompts = m_meetingPrompt,
          .scanner = m_meetingWindows,
          .microphone = m_microphoneActivity,
          .calendar = m_calendarWatch,
          .dictationActive = [this] { return m_controller && m_controller->status().isActive(); },
          .clock = m_clock,
          .scheduler = m_scheduler,
          .startTimes = m_appointmentTimes,
      })
    , m_meetingDates(IcuDateFormatter::userLocale(), QString(), IcuDateFormatter::dateLineSkeleton)
    , m_settingsWindow({
          .settings = m_settings,
          .account = m_account,
          .updater = m_updater,
          .router = m_router,
          .accessibility = m_accessibility,
          .devices = AudioDeviceCatalog(m_audioSources),
          .flags = m_flags,
          .compositor = m_compositor,
          .shortcutRecorder = shortcutRecorderServices(),
          .clock = m_clock,
          .scheduler = m_scheduler,
          .random = *QRandomGenerator::global(),
          .recorder = m_recorder,
          .meetings = m_meetings,
          .appointments = m_appointmentsSync,
          .usage = m_meetingUsage,
          .calendar = m_calendarWatch,
          .startTimes = m_appointmentTimes,
          .meetingDates = m_meetingDates,
          .showMeeting = [this](const QUuid& id) { m_reviewWindow.show(id); },
          .showHistory = [this] { m_delegate.showHistoryWindow(); },
          .info = m_info,
      })
    , m_instances(m_info.identifier)
    , m_delegate({
          .instances = m_instances,
          .startup = *this,
          .settings = m_settings,
          .defaults = m_defaults,
          .hotKeys = m_hotKeys,
          .accessibility = m_accessibility,
          .recorder = m_recorder,
          .router = m_router,
          .history = m_history,
          .updater = m_updater,
          .scheduler = m_scheduler,
          .settingsWindow = [this] { return m_settingsWindow.window(); },
          .onboardingWindow = [this] { return m_onboardingWindow.window(); },
          .historyWindow = [this] { return m_historyWindow.window(); },
          .toggleDictation = [this] { toggleDictation(); },
          .openCallbackUrl = [this](const QUrl& url) { m_webAuth.deliverCallback(url); },
          .quit = [] { QCoreApplication::exit(0); },
          .performMenuAction =
              [this](StatusMenuModel::Action action) {
                  // The menu exists from setUpTray() until the destructor; an action that arrives
                  // outside that span is dropped.
                  if (m_menu)
                      m_menu->trigger(action);
              },
          .trayAvailable = [this] { return m_trayPresence.isAvailable(); },
      })
{
    // The shared pointers are set in the constructor's body, when all members have been
    // constructed, so none of them can lead to a half-built object. They point at members and own
    // nothing. The dictation controller is not in this list because it does not exist yet;
    // createDictationController() sets its pointer.
    KeychainStore::setShared(&m_keychain);
    SettingsStore::setShared(&m_settings);
    HistoryStore::setShared(&m_history);
    MeetingStore::setShared(&m_meetings);
    TamsoAccountStore::setShared(&m_account);
    FlagImageCache::setShared(&m_flags);
    AppUpdater::setShared(&m_updater);
    ProductSound::setShared(&m_sounds);
    MusicDucking::setShared(&m_music);
    CaretGlowController::setShared(&m_caretGlow);
    SettingsRouter::setShared(&m_router);
    SettingsWindowController::setShared(&m_settingsWindow);
    HistoryWindowController::setShared(&m_historyWindow);
    OnboardingWindowController::setShared(&m_onboardingWindow);
    VoiceMeetingsAPI::setShared(&m_voiceMeetings);
    MeetingIntelligence::setShared(&m_meetingIntelligence);
    MeetingUsage::setShared(&m_meetingUsage);
    MeetingReviewWindowController::setShared(&m_reviewWindow);
    MeetingPromptController::setShared(&m_meetingPrompt);
    MeetingBadgeController::setShared(&m_meetingBadge);
    MeetingRecorder::setShared(&m_recorder);
    AppointmentsSync::setShared(&m_appointmentsSync);
    CalendarWatch::setShared(&m_calendarWatch);
    MeetingDetector::setShared(&m_meetingDetector);

    // The session's and the terminal's requests to stop take the menu's way out.
    QObject::connect(&m_terminationSignals, &TerminationSignals::terminationRequested, &m_delegate,
                     &AppDelegate::requestTerminate);
    // Connected before launch(), so a notice the delegate emits during start-up already reaches
    // m_trayMessages, although that gets its icon only in setUpTray().
    QObject::connect(&m_delegate, &AppDelegate::trayMessage, &m_trayMessages, &TrayMessages::post);
    // The slot takes no answer along: the delegate asks for the current one through the
    // trayAvailable callback given to it above.
    QObject::connect(&m_trayPresence, &TrayPresence::changed, &m_delegate, &AppDelegate::trayChanged);
    // A dictation does not hold the quit back, but it ends with it: nothing
    // more is typed, and the music it paused or lowered plays again before the
    // event loop, which would carry the players' answers, is gone.
    QObject::connect(&m_delegate, &AppDelegate::terminating, [this] {
        // There is no controller before started, so a quit asked for during a relaunch's wait has
        // no dictation to cancel.
        if (m_controller)
            m_controller->cancel();
        // Comes after the cancel, so the dictation has been told to end before the music is put
        // back.
        m_music.restoreBeforeQuit();
        // A meeting kept only in memory gets one more try.
        m_meetings.saveBeforeQuit();
    });
    // At once, or after a relaunch's wait, or when a hand-over found the instance gone.
    QObject::connect(&m_delegate, &AppDelegate::started, &m_delegate, [this] {
        // Must come before setUpTray(), which reads the controller's status and connects to its
        // signal without testing for null.
        createDictationController();
        setUpTray();
        // From now on a write is a change the user made.
        m_defaults.startupFinished();
        // The instances a relaunch replaced have ended by now; the meeting
        // one of them stored as it quit shows at once.
        m_meetings.mergeFromFile();
    });
}

// Frees by hand what was made after construction, in the reverse of the order it was made: tray,
// menu, controller. The remaining members follow by themselves, so the settings, insertion and
// other services given to the controller outlive it. If start-up never ran, these pointers are
// null and the resets do nothing.
AppServices::~AppServices()
{
    // The tray goes first: its menu must not outlive the model it mirrors.
    m_tray.reset();
    // Destroying the menu also ends its statusChanged connection, so a status change made while
    // the controller shuts down does not reach it.
    m_menu.reset();
    // Cleared before the controller is freed, so a lookup made during its destruction finds null
    // and not an object that is half gone.
    DictationController::setShared(nullptr);
    m_controller.reset();
}

// Hands the parsed command line to the delegate and returns its verdict on this process. With
// Continued this is the running instance; with Replacing the started signal, and with it the
// controller and the tray, comes later; with HandedOver another instance is being told.
AppDelegate::Launch AppServices::launch(const QStringList& arguments)
{
    const LaunchArguments launchArguments = LaunchArguments::parse(arguments, TamsoAccountStore::callbackScheme);
    // An empty path means that no settings file was set aside, and nothing is posted. Both paths
    // go into one arg() call, which fills the two places in a single pass: a settings path that
    // itself contains "%2" stays as it is. Two chained calls would put the second path inside the
    // first.
    if (const QString aside = m_defaults.unreadableFileAsidePath(); !aside.isEmpty())
        m_trayMessages.post(TrayTexts::settingsUnreadable.toString().arg(m_defaults.path(), aside));
    return m_delegate.applicationDidFinishLaunching(launchArguments);
}

// Called from the constructor's initializer list, for the onboarding window and for the settings
// window. It therefore runs while later members are still unbuilt, and what it reads must be
// declared before both windows. That matters most for the keyboard layout: its pointer is fetched
// right here, so a layout created afterwards would not be seen. The pointer is null when there is
// no X display.
ShortcutRecorder::Services AppServices::shortcutRecorderServices()
{
    return {
        .clock = m_clock,
        .scheduler = m_scheduler,
        .random = *QRandomGenerator::global(),
        .input = m_shortcutInput,
        .keyboardLayout = m_keyboardLayout.get(),
        .beep = [] { QApplication::beep(); },
    };
}

// The way onboarding restarts the app. The result of restart() is not used: if the new process
// could not be started, this instance simply keeps running.
void AppServices::relaunch()
{
    // The quit goes through requestTerminate(), so a meeting recording is still stopped first. The
    // new process waits for that up to the delegate's relaunchWait, 10000 ms; if stopping takes 12
    // seconds, the new process has by then handed over to this one.
    AppRelauncher::restart([this] { m_delegate.requestTerminate(); }, QCoreApplication::applicationFilePath(),
                           [this] { GioAppLauncher::launch(m_info.identifier); });
}

// The fonts come from the same resource folder that the flags and the sounds are given.
void AppServices::registerFonts()
{
    FontRegistrar::registerBundledFonts(m_resources);
}

// May be called before the tracker exists: the probe gets its target through targetProcessId(),
// which then answers with no process. Its trusted callback is true only with both an X display and
// a connected accessibility bus.
void AppServices::startCaretProbe()
{
    m_caretProbe.start();
}

// The caret glow and the caret probe call this through lambdas and not with a stored tracker, so
// they get the target of the moment and pick up the tracker as soon as it is made.
std::optional<qint32> AppServices::targetProcessId()
{
    // The tracker comes with start-up; before it there is no target.
    return m_tracker ? m_tracker->currentTargetProcessID() : std::nullopt;
}

void AppServices::preloadSounds()
{
    m_sounds.preload();
}

// Gives the updater its controller at most once, and only when the application's facts name a
// usable feed. Without one the updater stays as it was constructed.
void AppServices::createUpdater()
{
    // A controller that is already there is kept, so a second call does not replace it. An empty
    // or malformed feed address ends here too, before anything could use it for a request.
    if (m_updater.controller() || !m_info.updateFeed.isValid() || m_info.updateFeed.isEmpty())
        return;
    // The updater takes ownership of the controller. Pages are opened through the same web helper
    // that receives the account callbacks, and its result is passed back.
    m_updater.setController(
        std::make_unique<AppcastUpdater>(m_info.updateFeed, m_info.version, m_network, m_scheduler,
                                         [this](const QUrl& page) { return m_webAuth.openInBrowser(page); }));
}

// Can be called more than once: createDictationController() calls it as well, in case no earlier
// step has. The first tracker stays for good, because the dictation controller is given that very
// object; a replacement would pull it away from under the controller.
void AppServices::createTargetTracker()
{
    if (!m_tracker)
        m_tracker = std::make_unique<TargetApplicationTracker>(m_windows);
}

// The detector is wired in the constructor but set going here. If this happens before the
// dictation controller exists, its dictationActive callback answers false.
void AppServices::startMeetingDetector()
{
    m_meetingDetector.start();
}

void AppServices::startAppointmentsSync()
{
    m_appointmentsSync.start();
}

// Runs from the started handler, so a process that merely hands over to another instance never
// gets a controller. All dependencies are members of this object, and makePanel is a callback, so
// no overlay window is created here.
void AppServices::createDictationController()
{
    // The tracker is dereferenced a few lines below and must exist by then.
    createTargetTracker();
    m_controller = std::make_unique<DictationController>(DictationController::Dependencies {
        .settings = m_settings,
        .history = m_history,
        .music = m_music,
        .sounds = m_sounds,
        .haptics = m_haptics,
        .accessibility = m_accessibility,
        .insertion = m_insertion,
        .tracker = *m_tracker,
        .clipboard = m_clipboard,
        .caretGlow = m_caretGlow,
        .pipeline = m_pipeline,
        .clock = m_clock,
        .scheduler = m_scheduler,
        .makePanel = [this](OverlayModel& model) { return makeRecordingPanel(model); },
    });
    // Published after the assignment, so code that finds the shared pointer set also finds
    // m_controller set.
    DictationController::setShared(m_controller.get());
}

// Builds the overlay in two layers: a window that draws the model, and a panel controller that
// gets the same model and owns the window. The buttons' actions look up m_controller each time
// they run and do not keep a pointer to it. Without a controller, copying reports false and the
// other two do nothing. The caller owns the result.
std::unique_ptr<NotchPanelController> AppServices::makeRecordingPanel(OverlayModel& model)
{
    // Made when the controller first shows it, so the controller is there to act.
    auto window = std::make_unique<RecordingPanelWindow>(DictationOverlayView::Dependencies {
        .model = model,
        .settings = m_settings,
        .catalog = AudioDeviceCatalog(m_audioSources),
        .actions = {
            .isPasteInFlight = [this] { return m_insertion.isKeyboardPasteInFlight(); },
            .copyTranscript = [this] { return m_controller && m_controller->copyCurrentTranscript(); },
            .retryWithSelectedMicrophone =
                [this] {
                    // unique_ptr::reset() stores null before it deletes, so a retry that arrives
                    // while the controller is being destroyed stops at this test.
                    if (m_controller)
                        m_controller->retryWithSelectedMicrophone();
                },
            .dismiss =
                [this] {
                    // The same test as for the retry: closing an overlay whose controller is going
                    // away does nothing.
                    if (m_controller)
                        m_controller->dismissOverlay();
                },
        },
        .clock = m_clock,
        .scheduler = m_scheduler,
    });
    // The window is moved in, so the local pointer is empty afterwards. The probe and its log are
    // the ones text insertion uses, which keeps both sides' entries in one log.
    return std::make_unique<NotchPanelController>(model, NotchPanelController::Dependencies {
                                                             .settings = m_settings,
                                                             .window = std::move(window),
                                                             .screens = m_screens,
                                                             .windows = m_windows,
                                                             .pointer = m_pointer,
                                                             .compositor = m_compositor,
                                                             .probe = m_insertionProbe,
                                                             .probeLog = m_probeLog,
                                                             .clock = m_clock,
                                                             .scheduler = m_scheduler,
                                                         });
}

// The shortcut and the menu item both end here. The callback is handed to the delegate in the
// constructor, before there is a controller, so a call that comes too early is ignored.
void AppServices::toggleDictation()
{
    // Runs on by itself; nothing here waits for it.
    if (m_controller)
        m_controller->toggle();
}

// Kept apart from toggleDictation(), which would start a dictation if none were running.
void AppServices::cancelDictation()
{
    if (m_controller)
        m_controller->cancel();
}

// Needs the controller from createDictationController(). The steps build on each other: the menu
// model first, then its status, then the presenter that shows it, and last the icon for messages.
void AppServices::setUpTray()
{
    // Windows and quitting go through the delegate, so the menu's quit waits for a meeting
    // recording like any other request. Whether updates can be checked for is a callback and not a
    // stored value, so the answer follows the updater's present state.
    m_menu = std::make_unique<StatusMenuModel>(m_recorder,
                                               StatusMenuModel::Handlers {
                                                   .toggleDictation = [this] { toggleDictation(); },
                                                   .cancelDictation = [this] { cancelDictation(); },
                                                   .showMeetings = [this] { m_delegate.showMeetingsSettings(); },
                                                   .showHistory = [this] { m_delegate.showHistoryWindow(); },
                                                   .showSettings = [this] { m_delegate.showSettingsWindow(); },
                                                   .showSetupGuide = [this] { m_delegate.showOnboardingWindow(); },
                                                   .checkForUpdates = [this] { m_delegate.checkForUpdates(); },
                                                   .quit = [this] { m_delegate.requestTerminate(); },
                                                   .canCheckForUpdates = [this] { return m_updater.hasFeed(); },
                                               });
    // The signal connected next reports later changes only; without this first copy the menu would
    // not know the status the controller has now.
    m_menu->setDictationStatus(m_controller->status());
    // The menu is the connection's context object, so Qt drops the connection when the menu is
    // destroyed and the lambda cannot run on a deleted model. The lambda reads the status afresh,
    // so the menu shows the latest one.
    QObject::connect(m_controller.get(), &DictationController::statusChanged, m_menu.get(),
                     [this] { m_menu->setDictationStatus(m_controller->status()); });
    // The presenter works on the menu model by reference, so it is made after the model and freed
    // before it.
    m_tray = std::make_unique<TrayMenuPresenter>(*m_menu);
    // The icon comes from the presenter, so messages can be tied to it only now, after the
    // presenter has been made.
    m_trayMessages.setTrayIcon(m_tray->trayIcon());
    qCDebug(lcStartup, "tray ready");
}

#pragma once

#include "audio/AudioDeviceCatalog.h"
#include "core/AppInfo.h"
#include "overlay/MicrophoneChoice.h"
#include "settings/SettingsTab.h"
#include "shortcut/ShortcutRecorder.h"

#include <QFuture>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AccessibilityTrust;
class AccountPage;
class AppointmentsSync;
class CalendarWatch;
class IcuDateFormatter;
class MeetingRecorder;
class MeetingStore;
class MeetingUsage;
class MeetingsPage;
class AppUpdater;
class CapturePage;
class CompositingManager;
class Clock;
class TamsoPill;
class FlagImageCache;
class QRandomGenerator;
class QStackedWidget;
class QVBoxLayout;
class RorevPage;
class Scheduler;
class SettingsRouter;
class SettingsStore;
class TamsoAccountStore;
class TamsoScrollView;
class TamsoSection;
class TamsoSegmentedControl;
class UpdateChip;

// The settings window's content: the header with the title, the connection
// pill and the tabs, a rule, and the page of the router's tab in a scroll
// view, with the update chip over its bottom-left corner.
//
// Built once with the window and never rebuilt: every change of the stores,
// the updater or the router is shown in place, so the scroll, an open picker
// and a shortcut being recorded stay as they are. It also holds the little
// state the pages share: the listed microphones and whether Accessibility is
// granted, read again when the application becomes active.
class SettingsView final : public QWidget
{
    Q_OBJECT

public:
    struct Dependencies
    {
        SettingsStore& settings;
        TamsoAccountStore& account;
        AppUpdater& updater;
        SettingsRouter& router;
        AccessibilityTrust& accessibility;
        // Asked on a worker: a listing may wait for the sound server.
        AudioDeviceCatalog devices;
        FlagImageCache& flags;
        // Whether the pickers can cast their shadow.
        const CompositingManager& compositor;
        ShortcutRecorder::Services shortcutRecorder;
        const Clock& clock;
        Scheduler& scheduler;
        QRandomGenerator& random;
        // The Meetings page's: recording by hand, the recorded meetings, the
        // booked ones, the month's meeting time and the desktop's calendars.
        MeetingRecorder& recorder;
        MeetingStore& meetings;
        AppointmentsSync& appointments;
        MeetingUsage& usage;
        CalendarWatch& calendar;
        // A booked meeting's start, as the appointments sync's offers write it.
        const IcuDateFormatter& startTimes;
        // A recorded meeting's date line, as a history card writes its own.
        const IcuDateFormatter& meetingDates;
        // Opens the review of a recorded meeting.
        std::function<void(const QUuid&)> showMeeting = {};
        // Opens the history window as the tray does; none in a window without one.
        std::function<void()> showHistory = {};
        // The version and build the Account page shows.
        AppInfo info = {};
    };

    static constexpr QSize windowSize {640, 720};
    // Around each page's column, whose items stand this far apart.
    static constexpr QMargins pagePadding {24, 36, 24, 64};
    static constexpr int pageSpacing = 48;
    // A page's column: its items are cards whose plus markers stand in a
    // gutter around them, which the padding and the spacing take in, so the
    // cards themselves keep the page's distances.
    static QVBoxLayout* makePageColumn(QWidget* page);
    // How often, and how many times, the watch started by "Enable
    // Accessibility" reads the permission again.
    static constexpr std::chrono::milliseconds accessibilityInterval {500};
    static constexpr int accessibilityPasses = 30;

    explicit SettingsView(Dependencies dependencies, QWidget* parent = nullptr);
    ~SettingsView() override;

    const Dependencies& dependencies() const { return m_dependencies; }

    // The pages' card: a section with `title` and an optional subtitle.
    static TamsoSection* section(const QString& title, const std::optional<QString>& subtitle, QWidget* parent);
    // The hairline between rows of a section, 1 pt of room above and below.
    static QWidget* rowDivider(QWidget* parent);

    // The pill's text and whether it shows in forest (else honey ink).
    QString connectionStatus() const;
    bool connectionReady() const;

    bool accessibilityGranted() const { return m_accessibilityGranted; }
    // Reads the permission now.
    void readAccessibility();
    // Reads the permission at once and then every half second until it is
    // granted, 30 times at most. Not tied to the window: closing it does not
    // stop a watch, and a second call starts a second one.
    void watchAccessibilityPermission();

    MicrophoneChoice& microphones() { return m_microphones; }
    const MicrophoneChoice& microphones() const { return m_microphones; }
    // Lists the devices on a worker and takes the listing when it returns,
    // unless a newer refresh was started meanwhile: the newest one wins.
    void refreshInputDevices();
    // Refreshes, and opens the microphone picker under `button` once that
    // listing has been taken.
    void openMicrophonePicker(QWidget& button);
    // Refreshes when the window comes on screen.
    void appeared();

    TamsoPill* pill() const { return m_pill; }
    TamsoSegmentedControl* tabBar() const { return m_tabBar; }
    // The page area, which the update chip lies over.
    QWidget* pageArea() const { return m_pageArea; }
    TamsoScrollView* pageScroll(SettingsTab tab) const;
    QWidget* currentPage() const;
    RorevPage* rorevPage() const { return m_rorev; }
    MeetingsPage* meetingsPage() const { return m_meetings; }
    CapturePage* capturePage() const { return m_capture; }
    AccountPage* accountPage() const { return m_account; }
    UpdateChip* updateChip() const { return m_updateChip; }
    // The picker open now, if any.
    QWidget* openPicker() const { return m_picker; }
    // Keeps a picker this view opened, so that only one is open at a time.
    void holdPicker(QWidget* picker);

signals:
    void accessibilityGrantedChanged();
    void inputDevicesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makePageArea();
    void followRouter();
    void followReadiness();
    void followUpdater();
    void placeUpdateChip();
    QCoro::Task<> listInputDevices();
    QCoro::Task<> watchAccessibility();

    Dependencies m_dependencies;
    MicrophoneChoice m_microphones;
    bool m_accessibilityGranted = false;
    quint64 m_listings = 0;
    // Listings still running on a worker; the view waits for them when it
    // goes, as they ask the sound server through the app's directory.
    QList<QFuture<std::optional<QList<AudioInputDevice>>>> m_running;
    bool m_microphonePickerWanted = false;
    QPointer<QWidget> m_microphoneButton;
    QPointer<QWidget> m_picker;

    TamsoPill* m_pill = nullptr;
    TamsoSegmentedControl* m_tabBar = nullptr;
    QWidget* m_pageArea = nullptr;
    QStackedWidget* m_pages = nullptr;
    RorevPage* m_rorev = nullptr;
    MeetingsPage* m_meetings = nullptr;
    CapturePage* m_capture = nullptr;
    AccountPage* m_account = nullptr;
    UpdateChip* m_updateChip = nullptr;
};

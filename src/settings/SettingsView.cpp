/*
 * Builds the header and the four scrolling pages once, then keeps them current through signals. A
 * tab press goes to the router, whose tabChanged comes back to followRouter(), so presses and
 * requests from elsewhere take the same path. Settings and account changes refresh the pill, and
 * updater changes refresh the chip. The permission watch and the device listing are coroutines
 * that hold a QPointer to the view, since it can be gone when they resume.
 */
#include "settings/SettingsView.h"

#include "core/AppUpdater.h"
#include "core/SettingsStore.h"
#include "core/SpeechAccessReadiness.h"
#include "core/TamsoAccountStore.h"
#include "design/GridFrame.h"
#include "design/TamsoHeadline.h"
#include "design/TamsoMesh.h"
#include "design/TamsoPalette.h"
#include "design/TamsoPill.h"
#include "design/TamsoScrollView.h"
#include "design/TamsoSection.h"
#include "design/TamsoSegmentedControl.h"
#include "design/WidgetBuilders.h"
#include "pickers/MicrophonePicker.h"
#include "platform/AccessibilityTrust.h"
#include "platform/AsyncSleep.h"
#include "settings/AccountPage.h"
#include "settings/CapturePage.h"
#include "settings/MeetingsPage.h"
#include "settings/RorevPage.h"
#include "settings/SettingsRouter.h"
#include "settings/SettingsTexts.h"
#include "settings/UpdateChip.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace {

// The connection pill's hairline, as a share of its text's colour.
constexpr qreal pillFrameOpacity = 0.2;

constexpr int chipInset = 24;
constexpr int chipBottom = 16;

// The header's dither under a white wash.
class HeaderBackground final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        TamsoMesh::paint(painter, QRectF(rect()), TamsoMesh::Tone::gold, 0.42);
    }
};

// Each option carries its tab as an int, which the tab bar hands back on a press to be cast to
// SettingsTab.
QList<TamsoSegmentedControl::Option> tabOptions()
{
    return {
        {QVariant::fromValue(int(SettingsTab::Dictation)), SettingsTexts::dictationTab.toString()},
        {QVariant::fromValue(int(SettingsTab::Meetings)), SettingsTexts::meetingsTab.toString()},
        {QVariant::fromValue(int(SettingsTab::Capture)), SettingsTexts::captureTab.toString()},
        {QVariant::fromValue(int(SettingsTab::Account)), SettingsTexts::accountTab.toString()},
    };
}

} // namespace

// The later members read m_dependencies and not the parameter, which has been moved from by then.
// This relies on m_dependencies being declared before them, as members are built in the order of
// their declaration.
SettingsView::SettingsView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies))
    , m_microphones(m_dependencies.devices, m_dependencies.settings)
    , m_accessibilityGranted(m_dependencies.accessibility.isProcessTrusted())
{
    setFixedSize(windowSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(WidgetBuilders::divider(this));
    column->addWidget(makePageArea(), 1);

    connect(&m_dependencies.router, &SettingsRouter::tabChanged, this, &SettingsView::followRouter);
    connect(&m_dependencies.settings, &SettingsStore::changed, this, &SettingsView::followReadiness);
    connect(&m_dependencies.account, &TamsoAccountStore::changed, this, &SettingsView::followReadiness);
    connect(&m_dependencies.updater, &AppUpdater::availableVersionChanged, this, &SettingsView::followUpdater);
    // Permission given in the desktop's settings shows when the user comes back.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                readAccessibility();
        });
    }
    // The signals report later changes only, so the present tab, connection and any version
    // already found are shown here by hand.
    followRouter();
    followReadiness();
    if (m_dependencies.updater.availableVersion())
        followUpdater();
}

// Blocks until the slowest listing returns, as a plain function started with QtConcurrent::run
// cannot be cancelled.
SettingsView::~SettingsView()
{
    for (auto& listing : m_running)
        listing.waitForFinished();
}

QWidget* SettingsView::makeHeader()
{
    auto* header = new HeaderBackground(this);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(24, 20, 24, 18);
    column->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new TamsoHeadline(SettingsTexts::title.toString(), 32, true, std::nullopt, header), 0,
                        Qt::AlignTop);
    titleRow->addStretch(1);
    m_pill = new TamsoPill(pillFrameOpacity, header);
    titleRow->addWidget(m_pill, 0, Qt::AlignTop);
    column->addLayout(titleRow);

    m_tabBar = new TamsoSegmentedControl(tabOptions(), QVariant::fromValue(int(m_dependencies.router.tab())), true,
                                         m_dependencies.clock, m_dependencies.scheduler, header);
    connect(m_tabBar, &TamsoSegmentedControl::selectionRequested, this,
            [this](const QVariant& value) { m_dependencies.router.setTab(SettingsTab(value.toInt())); });
    column->addWidget(m_tabBar);
    return header;
}

QWidget* SettingsView::makePageArea()
{
    m_pageArea = new QWidget(this);
    auto* column = new QVBoxLayout(m_pageArea);
    column->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(m_pageArea);
    column->addWidget(m_pages);

    // The pages go in by the order of SettingsTab, because followRouter() and pageScroll() use its
    // value as the index: Capture is 2, so it has to be third. Each page receives the view while
    // that is still being built; the dependencies, microphones and permission can be read, but the
    // pages after it and the chip are still null.
    m_rorev = new RorevPage(*this);
    m_pages->addWidget(new TamsoScrollView(m_rorev));
    m_meetings = new MeetingsPage(*this);
    m_pages->addWidget(new TamsoScrollView(m_meetings));
    m_capture = new CapturePage(*this);
    m_pages->addWidget(new TamsoScrollView(m_capture));
    m_account = new AccountPage(*this);
    m_pages->addWidget(new TamsoScrollView(m_account));

    // The chip is a child of the page area but in no layout, so it takes no room from the pages
    // and has to be placed by hand. The event filter does that again on each resize.
    m_updateChip = new UpdateChip(m_dependencies.clock, m_dependencies.scheduler, m_pageArea);
    connect(m_updateChip, &QAbstractButton::clicked, this, [this] { m_dependencies.updater.checkInteractively(); });
    m_pageArea->installEventFilter(this);
    return m_pageArea;
}

TamsoSection* SettingsView::section(const QString& title, const std::optional<QString>& subtitle, QWidget* parent)
{
    return new TamsoSection(title, subtitle, nullptr, parent);
}

QWidget* SettingsView::rowDivider(QWidget* parent)
{
    return WidgetBuilders::padded(WidgetBuilders::divider(nullptr), QMargins(0, 1, 0, 1), parent);
}

// Credentials are tested before the trial, so a signed-in user who has used the trial still reads
// "Ready". Any one of the three credentials is enough.
QString SettingsView::connectionStatus() const
{
    const SettingsStore& settings = m_dependencies.settings;
    if (m_dependencies.account.isSignedIn() || settings.hasMasterKey() || settings.hasEndpointToken())
        return SettingsTexts::ready.toString();
    if (settings.firstTrialUsed())
        return SettingsTexts::signInRequired.toString();
    return SettingsTexts::freeDictation.toString();
}

// The pill's colour comes from here and its text from connectionStatus(). They are worked out
// separately, so a new way of getting access has to be considered in both.
bool SettingsView::connectionReady() const
{
    return SpeechAccessReadiness::of(m_dependencies.settings, m_dependencies.account).connectionReady();
}

void SettingsView::followReadiness()
{
    m_pill->set(connectionStatus(), connectionReady() ? TamsoPalette::forest() : TamsoPalette::honeyInk());
}

void SettingsView::followRouter()
{
    const SettingsTab tab = m_dependencies.router.tab();
    m_pages->setCurrentIndex(int(tab));
    m_tabBar->setSelection(QVariant::fromValue(int(tab)));
}

// The version goes in before the placing, which reads the chip's height.
void SettingsView::followUpdater()
{
    m_updateChip->setVersion(m_dependencies.updater.availableVersion());
    placeUpdateChip();
}

// Measured up from the bottom: in an area 500 high, a chip 32 high gets y = 500 - 16 - 32 = 452.
// Raising it keeps it above the page stack it overlaps.
void SettingsView::placeUpdateChip()
{
    m_updateChip->move(chipInset, m_pageArea->height() - chipBottom - m_updateChip->height());
    m_updateChip->raise();
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pageArea && event->type() == QEvent::Resize)
        placeUpdateChip();
    return QWidget::eventFilter(watched, event);
}

// The cast holds because makePageArea() puts nothing but TamsoScrollViews in the stack.
TamsoScrollView* SettingsView::pageScroll(SettingsTab tab) const
{
    return static_cast<TamsoScrollView*>(m_pages->widget(int(tab)));
}

QWidget* SettingsView::currentPage() const
{
    return pageScroll(m_dependencies.router.tab())->content();
}

// Emits on every read, also when the answer is the same, so listeners have to bear repeats.
void SettingsView::readAccessibility()
{
    m_accessibilityGranted = m_dependencies.accessibility.isProcessTrusted();
    emit accessibilityGrantedChanged();
}

// The returned task is dropped and the coroutine runs on without it. Its first read happens before
// this method returns, as a QCoro task starts at once.
void SettingsView::watchAccessibilityPermission()
{
    watchAccessibility();
}

QCoro::Task<> SettingsView::watchAccessibility()
{
    QPointer<SettingsView> self(this);
    Scheduler& scheduler = m_dependencies.scheduler;
    // Reads come at 0, 0.5 and so on up to 14.5 seconds, and the watch gives up after the sleep
    // that follows. The view is checked after each sleep, before the next pass touches a member.
    for (int pass = 0; pass < accessibilityPasses; ++pass) {
        readAccessibility();
        if (m_accessibilityGranted)
            co_return;
        co_await asyncSleep(scheduler, accessibilityInterval);
        if (!self)
            co_return;
    }
}

void SettingsView::appeared()
{
    m_account->forgetEarlierMessage();
    refreshInputDevices();
    readAccessibility();
}

void SettingsView::refreshInputDevices()
{
    listInputDevices();
}

QCoro::Task<> SettingsView::listInputDevices()
{
    QPointer<SettingsView> self(this);
    // Numbers this listing before the wait. If a second refresh starts meanwhile, m_listings is 2
    // while the first still holds 1, so the first result is dropped whichever returns first.
    const quint64 listing = ++m_listings;
    // The worker gets its own copy of the catalog and does not reach into the view.
    const AudioDeviceCatalog catalog = m_dependencies.devices;
    QFuture<std::optional<QList<AudioInputDevice>>> running =
        QtConcurrent::run([catalog] { return catalog.listInputs(); });
    // Drops finished listings, so the list does not grow with each refresh and the destructor
    // waits only for what may still run.
    m_running.removeIf([](const auto& listing) { return listing.isFinished(); });
    m_running.append(running);
    std::optional<QList<AudioInputDevice>> listed = co_await running;
    // A newer listing is on its way, or has already been taken.
    if (!self || listing != m_listings)
        co_return;
    m_microphones.apply(std::move(listed));
    emit inputDevicesChanged();
    // The wish is cleared even when the button is gone or hidden, so that a later plain refresh
    // does not open a picker. A listing dropped above leaves it set, and the newer one opens the
    // picker instead.
    if (std::exchange(m_microphonePickerWanted, false) && m_microphoneButton && m_microphoneButton->isVisible()) {
        auto* picker = new MicrophonePicker(m_microphones.items(), m_dependencies.compositor, this);
        connect(picker, &MicrophonePicker::chosen, this, [this](const QString& uid) { m_microphones.choose(uid); });
        holdPicker(picker);
        picker->showBelow(*m_microphoneButton);
    }
}

void SettingsView::openMicrophonePicker(QWidget& button)
{
    m_microphoneButton = &button;
    m_microphonePickerWanted = true;
    refreshInputDevices();
}

// A picker already deleted leaves the QPointer empty, so only one that still exists is closed
// before the new one takes its place.
void SettingsView::holdPicker(QWidget* picker)
{
    if (m_picker)
        m_picker->close();
    m_picker = picker;
}

// Takes the gutter off the margins and, once for each neighbouring card, off the spacing. Were the
// gutter 8, the spacing would be 48 - 16 = 32, and the two gutters between the cards would bring
// it back to 48.
QVBoxLayout* SettingsView::makePageColumn(QWidget* page)
{
    constexpr int gutter = GridFrame::gutter;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(pagePadding - QMargins(gutter, gutter, gutter, gutter));
    column->setSpacing(pageSpacing - 2 * gutter);
    return column;
}

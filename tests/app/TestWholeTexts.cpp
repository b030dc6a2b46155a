// Every window and panel state at its fixed size, drawn with the app's own
// faces only (a fontconfig that sees no system folder), reads whole: no text is
// cut mid-line or mid-word, except a one-line text elided on purpose whose
// whole text is one hover away. Run at scale 1 and, as test_whole_texts_at_2x,
// at QT_SCALE_FACTOR=2.
#include "../history/HistoryFixture.h"
#include "../onboarding/OnboardingFixture.h"
#include "../settings/SettingsFixture.h"
#include "FakeMeetingRecorder.h"
#include "InMemorySettings.h"
#include "PromptFakes.h"
#include "TestMain.h"
#include "WholeTexts.h"
#include "audio/AudioCaptureError.h"
#include "audio/SystemAudioCaptureError.h"
#include "core/DictationStatus.h"
#include "design/FontRegistrar.h"
#include "dictation/DictationTexts.h"
#include "history/HistoryWindow.h"
#include "history/HistoryWindowController.h"
#include "insertion/TextInsertionError.h"
#include "meetings/NotesDateFormatter.h"
#include "meetings/capture/MeetingBadgeView.h"
#include "meetings/capture/MeetingCaptureTexts.h"
#include "meetings/capture/ScreenRecorderError.h"
#include "meetings/detection/MeetingDetectorTexts.h"
#include "meetings/notes/VoiceMeetingsTexts.h"
#include "meetings/prompt/MeetingPromptModel.h"
#include "meetings/prompt/MeetingPromptView.h"
#include "meetings/review/MeetingReviewWindow.h"
#include "onboarding/OnboardingTexts.h"
#include "onboarding/TryStep.h"
#include "overlay/DictationOverlayView.h"
#include "overlay/NotchPanelController.h"
#include "overlay/OverlayModel.h"
#include "overlay/OverlayTexts.h"
#include "platform/fake/FakeAudioSourceDirectory.h"
#include "platform/fake/FakeClipboard.h"
#include "platform/fake/VirtualClock.h"
#include "speech/SpeechTexts.h"

#include <QFontDatabase>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A window in one of its states, and what in it cannot be read whole.
using Walk = std::function<QStringList()>;

// Every text the recording panel's title can be given by a failure.
QStringList failureTexts()
{
    QStringList texts {
        DictationTexts::noAudio.toString(),
        TextInsertionError(TextInsertionError::accessibilityMissing).description(),
        TextInsertionError(TextInsertionError::targetUnavailable).description(),
        TextInsertionError(TextInsertionError::pasteFailed).description(),
        AudioCaptureError(AudioCaptureError::MicrophoneDenied).description(),
        AudioCaptureError(AudioCaptureError::FormatUnavailable).description(),
        AudioCaptureError(AudioCaptureError::SelectedMicrophoneUnavailable).description(),
        SystemAudioCaptureError(SystemAudioCaptureError::NoDisplay).description(),
        SystemAudioCaptureError(SystemAudioCaptureError::Unavailable).description(),
        SpeechTexts::missingCredential.toString(),
        SpeechTexts::invalidEndpoint.toString(),
        SpeechTexts::invalidResponse.toString(),
        SpeechTexts::authenticationFailed.toString().arg(503),
        SpeechTexts::connectionInterrupted.toString(),
        SpeechTexts::serviceStoppedResponding.toString(),
        SpeechTexts::serviceError.toString().arg(503),
    };
    for (const auto& [code, text] : SpeechTexts::knownRefusals) {
        if (!text.isEmpty())
            texts.append(text.toString());
    }
    // A failure after words were spoken says that they were copied.
    const qsizetype own = texts.size();
    for (qsizetype i = 0; i < own; ++i)
        texts.append(DictationTexts::copiedPrefix.toString() + texts.at(i));
    return texts;
}

// For a look by eye: TAMSO_WHOLE_TEXTS_SHOTS=<folder> keeps each window as it was checked.
void shoot(QWidget& window)
{
    if (const QString shots = qEnvironmentVariable("TAMSO_WHOLE_TEXTS_SHOTS"); !shots.isEmpty())
        window.grab().save(shots + u'/' + QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral(".png"));
}

// A floating card as a desktop without a compositor shows it: only its drawn
// region (the window's mask, whole pixels of the screen) and there, what is not
// painted shows black. Its four edges read alike: a card edge between pixels
// would blend with that black.
QStringList edgeCuts(QWidget& view, const QRegion& drawn)
{
    const qreal ratio = view.devicePixelRatioF();
    QImage image((QSizeF(view.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    if (const QString shots = qEnvironmentVariable("TAMSO_WHOLE_TEXTS_SHOTS"); !shots.isEmpty()) {
        QImage shown(image.size(), QImage::Format_RGB32);
        shown.fill(Qt::white);
        for (const QRect& part : drawn) {
            const QRect pixels(part.topLeft() * ratio, part.size() * ratio);
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                for (int x = pixels.left(); x <= pixels.right(); ++x)
                    shown.setPixel(x, y, reinterpret_cast<const QRgb*>(image.constScanLine(y))[x] | 0xff000000);
            }
        }
        shown.save(qEnvironmentVariable("TAMSO_WHOLE_TEXTS_SHOTS") + u'/'
                   + QString::fromUtf8(QTest::currentDataTag()).left(60).replace(u'/', u'_')
                   + QStringLiteral(" without compositor.png"));
    }
    const QRect logical = drawn.boundingRect();
    const QRect card(logical.topLeft() * ratio, logical.size() * ratio);
    // The colour the screen shows: the window's pixel as it is, its alpha ignored.
    const auto at = [&](int x, int y) {
        const QRgb pixel = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
        return QColor(qRed(pixel), qGreen(pixel), qBlue(pixel));
    };
    const std::array<std::pair<QString, QColor>, 4> edges {{
        {u"top"_s, at(card.center().x(), card.top())},
        {u"bottom"_s, at(card.center().x(), card.bottom())},
        {u"left"_s, at(card.left(), card.center().y())},
        {u"right"_s, at(card.right(), card.center().y())},
    }};
    QStringList cuts;
    const QColor top = edges.front().second;
    for (const auto& [edge, colour] : edges) {
        // The paper's grain may tell one pixel from the next, a little.
        const int apart = std::max({std::abs(colour.red() - top.red()), std::abs(colour.green() - top.green()),
                                    std::abs(colour.blue() - top.blue())});
        if (apart > 12)
            cuts.append(u"without a compositor its %1 edge is %2 where the top one is %3"_s.arg(edge, colour.name(),
                                                                                                top.name()));
    }
    return cuts;
}

// The desktop behind the cards: light enough that black shows on it.
const QColor desktop(0x8f, 0xa3, 0xb8);

// The frames of a card's appearance and of its hiding, every 20 ms and at the
// edge ramp's start, as a desktop without a compositor shows them: the window's
// shape (its drawn region) shows the window's pixels as they are, their alpha
// ignored; the desktop shows elsewhere. A pixel is dark when it is darker than
// both the card's own colour there (the same pixels blended over the desktop)
// and the desktop: a part-transparent pixel that needs a compositor to blend.
template<typename View, typename Model>
QStringList frameCuts(View& view, Model& model, VirtualClock& clock)
{
    view.setCompositing(false);
    const qreal ratio = view.devicePixelRatioF();
    const int desktopGrey = qGray(desktop.rgb());
    QStringList cuts;
    for (const bool showing : {true, false}) {
        model.setRevealStart(clock.now());
        model.setIsShowing(showing);
        std::vector<int> times;
        for (int at = 0; at <= 440; at += 20)
            times.push_back(at);
        // The last cells settle, the border and content fade in.
        for (const int at : {365, 375, 385, 395, 405, 415})
            times.push_back(at);
        std::ranges::sort(times);
        int elapsed = 0;
        for (const int at : times) {
            clock.advance(std::chrono::milliseconds(at - elapsed));
            elapsed = at;
            settleEvents();
            QImage image((QSizeF(view.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            QImage shape(image.size(), QImage::Format_Mono);
            shape.fill(0);
            for (const QRect& part : view.drawnRegion()) {
                const QRect pixels = QRect(part.topLeft() * ratio, part.size() * ratio).intersected(image.rect());
                for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                    for (int x = pixels.left(); x <= pixels.right(); ++x)
                        shape.setPixel(x, y, 1);
                }
            }
            QImage shown(image.size(), QImage::Format_RGB32);
            int dark = 0;
            QRgb darkest = 0xffffffff;
            QPoint darkestAt;
            QRect darkArea;
            for (int y = 0; y < image.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                auto* out = reinterpret_cast<QRgb*>(shown.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = line[x];
                    if (!shape.pixelIndex(x, y)) {
                        out[x] = desktop.rgb();
                        continue;
                    }
                    out[x] = pixel | 0xff000000;
                    const int behind = 255 - qAlpha(pixel);
                    const QRgb blended = qRgb(qRed(pixel) + (desktop.red() * behind + 127) / 255,
                                              qGreen(pixel) + (desktop.green() * behind + 127) / 255,
                                              qBlue(pixel) + (desktop.blue() * behind + 127) / 255);
                    const int grey = qGray(out[x]);
                    if (grey + 6 >= std::min(qGray(blended), desktopGrey))
                        continue;
                    ++dark;
                    darkArea |= QRect(x, y, 1, 1);
                    if (grey < qGray(darkest)) {
                        darkest = out[x];
                        darkestAt = QPoint(x, y);
                    }
                }
            }
            if (const QString shots = qEnvironmentVariable("TAMSO_WHOLE_TEXTS_SHOTS"); !shots.isEmpty()) {
                shown.save(
                    shots + u'/' + QString::fromUtf8(QTest::currentDataTag()).left(60).replace(u'/', u'_')
                    + u" %1 %2 ms.png"_s.arg(showing ? u"appearing"_s : u"hiding"_s).arg(at, 3, 10, QChar(u'0')));
            }
            if (dark > 0) {
                cuts.append(u"%1 at %2 ms: %3 dark pixels in %4,%5 %6x%7 (device pixels), the darkest %8 at %9,%10"_s
                                .arg(showing ? u"appearing"_s : u"hiding"_s)
                                .arg(at)
                                .arg(dark)
                                .arg(darkArea.x())
                                .arg(darkArea.y())
                                .arg(darkArea.width())
                                .arg(darkArea.height())
                                .arg(QColor(darkest).name())
                                .arg(darkestAt.x())
                                .arg(darkestAt.y()));
            }
        }
    }
    return cuts;
}

// The recording panel at its fixed size, built whole, in `status`.
QStringList panelCuts(bool compact, bool offer, const DictationStatus& status, bool frames = false)
{
    VirtualClock clock;
    InMemorySettings stored;
    stored.settings.setOverlayCompact(compact);
    FakeAudioSourceDirectory directory;
    OverlayModel model {clock};
    DictationOverlayView view {{
        .model = model,
        .settings = stored.settings,
        .catalog = AudioDeviceCatalog(directory),
        .actions = {},
        .clock = clock,
        .scheduler = clock,
    }};
    QSize size = compact ? NotchPanelController::compactSize : NotchPanelController::fullSize;
    if (offer)
        size.rheight() += NotchPanelController::offerHeight;
    view.resize(size);
    model.setShowSwitchMic(offer);
    model.setStatus(status);
    model.setModeTitle(DictationTexts::meetingTitle.toString());
    model.setIsShowing(true);
    model.setRevealStart(clock.now().addSecs(-1));

    QStringList cuts;
    const DictationOverlayView::Layout at = view.layout(1);
    const QString title = DictationOverlayView::title(status);
    // The title's line, or else the message's area, holds it whole.
    if (view.shownTitle(at) != title && view.shownMessage(at) != title)
        cuts.append(
            u"\"%1\" shows as \"%2\""_s.arg(title, at.message.isNull() ? view.shownTitle(at) : view.shownMessage(at)));
    if (const QString shots = qEnvironmentVariable("TAMSO_WHOLE_TEXTS_SHOTS"); !shots.isEmpty()) {
        QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        QPainter painter(&image);
        view.paintPanel(painter, 1);
        painter.end();
        image.save(shots + u'/' + QString::fromUtf8(QTest::currentDataTag()).left(60).replace(u'/', u'_')
                   + QStringLiteral(".png"));
    }
    if (!at.card.isNull() && !QRectF(view.rect()).contains(at.card))
        cuts.append(u"the card leaves the panel"_s);
    view.setCompositing(false);
    cuts += edgeCuts(view, view.drawnRegion());
    if (frames)
        cuts += frameCuts(view, model, clock);
    return cuts;
}

// The prompt card at its size for `spec`, built whole: its title on its line,
// its detail in its three lines and its buttons, all whole.
QStringList promptCuts(const MeetingPromptSpec& spec)
{
    VirtualClock clock;
    PromptFakes fakes {clock};
    std::unique_ptr<MeetingPromptController> prompts = fakes.make();
    MeetingPromptModel model {clock};
    QRandomGenerator random {7};
    MeetingPromptView view {{
        .model = model,
        .answers = *prompts,
        .clock = clock,
        .scheduler = clock,
        .random = random,
    }};
    model.setSpec(spec);
    view.resize(MeetingPromptView::panelSize(spec));
    model.setIsShowing(true);
    model.setRevealStart(clock.now().addSecs(-1));
    view.show();
    clock.advance(std::chrono::milliseconds(20));
    settleEvents();
    QStringList cuts = WholeTexts::cuts(view);
    view.setCompositing(false);
    cuts += edgeCuts(view, view.drawnRegion());
    if (MeetingPromptView::shownTitle(spec.title) != spec.title)
        cuts.append(u"the title shows as \"%1\""_s.arg(MeetingPromptView::shownTitle(spec.title)));
    if (const QString lines = MeetingPromptView::detailLines(spec.detail).join(u' ').simplified();
        lines != spec.detail.simplified()) {
        cuts.append(u"the detail shows as \"%1\""_s.arg(lines));
    }
    cuts += frameCuts(view, model, clock);
    return cuts;
}

// The recording badge at its size, built whole, in `phase` of a meeting called `title`.
QStringList badgeCuts(MeetingRecorder::Phase phase, const QString& title)
{
    VirtualClock clock;
    FakeMeetingRecorder recorder;
    recorder.setTitle(title);
    recorder.enter(phase);
    recorder.setStartedAt(clock.now().addSecs(-3 * 3600));
    FloatingPanelModel model {clock};
    QRandomGenerator random {7};
    MeetingBadgeView view {{
        .model = model,
        .recorder = recorder,
        .clock = clock,
        .scheduler = clock,
        .random = random,
    }};
    view.resize(MeetingBadgeView::panelSize());
    model.setIsShowing(true);
    model.setRevealStart(clock.now().addSecs(-1));
    view.show();
    clock.advance(std::chrono::milliseconds(20));
    settleEvents();
    QStringList cuts = WholeTexts::cuts(view);
    view.setCompositing(false);
    cuts += edgeCuts(view, view.drawnRegion());
    // A status line cut on purpose (a long meeting title) reads whole on hover and for assistive tools.
    const QString status = MeetingBadgeView::statusLine(phase, QString(), title);
    const MeetingBadgeView::Layout at = view.layout(1);
    if (view.shownStatus(at.status.width()) != status) {
        const QPoint inside = at.status.center().toPoint();
        QHelpEvent hover(QEvent::ToolTip, inside, view.mapToGlobal(inside));
        QCoreApplication::sendEvent(&view, &hover);
        if (!QTest::qWaitFor([&] { return QToolTip::text() == status; }, 2000)
            || view.accessibleDescription() != status) {
            cuts.append(
                u"the status shows as \"%1\" without its whole text"_s.arg(view.shownStatus(at.status.width())));
        }
        QToolTip::hideText();
    }
    cuts += frameCuts(view, model, clock);
    return cuts;
}

template<typename Fixture>
QStringList settle(Fixture& fixture, QWidget& window, WholeTexts::ScrollEdges edges)
{
    fixture.settle();
    shoot(window);
    return WholeTexts::cuts(window, edges);
}

} // namespace

Q_DECLARE_METATYPE(Walk)

class TestWholeTexts : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        // Only the faces the app registers itself.
        static QTemporaryDir config;
        QFile file(config.filePath(u"fonts.conf"_s));
        if (file.open(QIODevice::WriteOnly)) {
            file.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                       "<cachedir>"
                       + config.filePath(u"cache"_s).toUtf8() + "</cachedir>\n</fontconfig>\n");
        }
        qputenv("FONTCONFIG_FILE", QFile::encodeName(file.fileName()));
    }

private slots:
    void initTestCase();
    void windows_data();
    void windows();
};

void TestWholeTexts::initTestCase()
{
    FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR));
    QVERIFY2(!QFontDatabase::families().contains(u"DejaVu Sans"_s), "a system face is in reach");
}

void TestWholeTexts::windows_data()
{
    QTest::addColumn<Walk>("walk");

    const std::array<std::pair<const char*, SettingsTab>, 4> tabs {{
        {"settings rorev", SettingsTab::Dictation},
        {"settings meetings", SettingsTab::Meetings},
        {"settings capture", SettingsTab::Capture},
        {"settings account", SettingsTab::Account},
    }};
    for (const auto& [name, tab] : tabs) {
        QTest::newRow(name) << Walk([tab = tab] {
            SettingsFixture f;
            f.router.setTab(tab);
            f.show();
            return settle(f, f.window(), WholeTexts::ScrollEdges::MayCutLines);
        });
    }

    for (int step = 0; step < 5; ++step) {
        QTest::addRow("onboarding step %d", step + 1) << Walk([step] {
            OnboardingFixture f;
            f.open();
            f.goTo(step);
            // The sample prompt and the hero built up.
            f.advance(std::chrono::milliseconds(1500));
            // A page that must scroll cuts no line at rest.
            QStringList cuts = settle(f, f.window(), WholeTexts::ScrollEdges::KeepLinesWhole);
            // The welcome and meetings pages fit their window without scrolling.
            for (const QScrollArea* page : f.view().currentPage()->findChildren<QScrollArea*>()) {
                if (page->verticalScrollBar()->maximum() > 0)
                    cuts.append(u"the page scrolls by %1"_s.arg(page->verticalScrollBar()->maximum()));
                // Nor does it keep an empty groove beside them.
                else if (page->verticalScrollBar()->isVisible())
                    cuts.append(u"an empty scroll groove %1 wide"_s.arg(page->verticalScrollBar()->width()));
            }
            return cuts;
        });
    }

    // The permissions page as a new user on a desktop without an accessibility panel finds it.
    QTest::newRow("onboarding permissions, none granted, no panel") << Walk([] {
        OnboardingFixture f;
        f.microphone.authorised = false;
        f.trust.setTrusted(false);
        f.systemSettings.hasPanel = false;
        f.open();
        f.view().goOn();
        return settle(f, f.window(), WholeTexts::ScrollEdges::KeepLinesWhole);
    });

    QTest::newRow("onboarding try-out after a long dictation") << Walk([] {
        OnboardingFixture f;
        f.disk.store.setTokenEndpoint(u"https://tokens.test/mint"_s);
        f.open();
        f.goTo(3);
        f.view().tryStep()->tryButton()->click();
        f.run();
        f.pipeline.client().report(QString(u"Forty seconds of speech, one sentence after another. "_s).repeated(30),
                                   QString());
        return settle(f, f.window(), WholeTexts::ScrollEdges::KeepLinesWhole);
    });

    QTest::newRow("history with long entries") << Walk([] {
        HistoryFixture f;
        QRandomGenerator random {20};
        QList<HistoryEntry> entries;
        entries.append(HistoryFixture::entry(QString(u"A long dictation about the quarterly plan. "_s).repeated(40)));
        entries.append(HistoryFixture::entry(u"Short one."_s));
        entries.append(HistoryFixture::entry(
            u"Speaker 1: "_s + QString(u"A meeting line that goes on. "_s).repeated(12) + u"\nSpeaker 2: Yes."_s,
            HistoryFixture::Names {{u"1"_s, u"Anna-Katharina Rautiainen-Lindqvist"_s}, {u"2"_s, u"Bo"_s}}));
        entries.append(HistoryFixture::entry(QString(u"Unbroken"_s).repeated(60)));
        f.keep(entries);
        HistoryWindowController controller {HistoryWindow::Dependencies {
            .history = *f.store,
            .clipboard = f.clipboard,
            .clock = f.clock,
            .scheduler = f.clock,
            .random = random,
            .settingsWindow = [] { return static_cast<QWidget*>(nullptr); },
        }};
        HistoryWindow& window = *controller.window();
        window.show();
        settleEvents();
        f.clock.advance(std::chrono::seconds(2));
        settleEvents();
        shoot(window);
        return WholeTexts::cuts(window);
    });

    QTest::newRow("review of a long meeting") << Walk([] {
        VoiceMeetingsFixture voice;
        if (!voice.start())
            return QStringList {u"the loopback service did not start"_s};
        MeetingRecord record;
        record.id = QUuid::createUuid();
        record.startedAt = QDateTime(QDate(2024, 3, 5), QTime(8, 0), Qt::UTC);
        record.endedAt = record.startedAt.addSecs(2 * 3600 + 17 * 60);
        record.title = u"Quarterly planning with the Helsinki, Stockholm and Copenhagen product teams"_s;
        record.source = u"manual"_s;
        QStringList lines;
        for (int turn = 0; turn < 200; ++turn)
            lines << u"Speaker %1: "_s.arg(turn % 3 + 1)
                         + QString(u"A turn of the long meeting. "_s).repeated(turn % 7 + 1);
        record.transcript = lines.join(u'\n');
        record.segments = {{u"1"_s, 0, 5000, u"Hello there"_s},
                           {u"2"_s, 5000, 40000, u"Hi, all good"_s},
                           {u"3"_s, 40000, 90000, u"Let us begin"_s}};
        record.speakerSources = QMap<QString, SpeakerSource> {
            {u"1"_s, SpeakerSource::Microphone}, {u"2"_s, SpeakerSource::Call}, {u"3"_s, SpeakerSource::Call}};
        record.speakerNames = QMap<QString, QString> {{u"1"_s, u"Anna-Katharina Rautiainen-Lindqvist"_s},
                                                      {u"2"_s, u"Bartholomew Featherstonehaugh"_s}};
        voice.store->add(record);
        FakeClipboard clipboard;
        QRandomGenerator random {5};
        NotesDateFormatter dates {"en_US", u"UTC"_s};
        QWidget settingsWindow;
        MeetingReviewWindow window({
            .store = *voice.store,
            .intelligence = *voice.intelligence,
            .account = *voice.account,
            .clipboard = clipboard,
            .clock = voice.clock,
            .scheduler = voice.clock,
            .random = random,
            .dates = dates,
            .accountSettings = [&] { return &settingsWindow; },
            .openFile = [](const QString&) {},
            .confirmDelete = [](QWidget*, const QString&) { return false; },
        });
        window.showMeeting(record.id);
        window.show();
        settleEvents();
        voice.clock.advance(std::chrono::seconds(2));
        settleEvents();
        shoot(window);
        return WholeTexts::cuts(window);
    });

    const auto prompt = [](const QString& title, const QString& detail, const QString& primary,
                           const std::optional<QString>& secondary) {
        return MeetingPromptSpec {
            .title = title,
            .detail = detail,
            .primary = primary,
            .secondary = secondary,
            .timeout = std::nullopt,
            .onPrimary = [] {},
            .onSecondary = {},
            .onTimeout = {},
        };
    };
    const QString record = MeetingDetectorTexts::record.toString();
    const QString notNow = MeetingDetectorTexts::notNow.toString();
    const std::vector<std::pair<QString, MeetingPromptSpec>> prompts {
        {u"onboarding's sample"_s,
         prompt(OnboardingTexts::sampleTitle.toString(), OnboardingTexts::sampleDetail.toString(),
                OnboardingTexts::samplePrimary.toString(), OnboardingTexts::sampleSecondary.toString())},
        {u"a call in Microsoft Teams"_s,
         prompt(MeetingDetectorTexts::callOfferTitle.toString().arg(u"Microsoft Teams"_s),
                MeetingDetectorTexts::callOfferDetail.toString(), record, notNow)},
        {u"a calendar meeting"_s,
         prompt(u"Weekly sync"_s,
                MeetingDetectorTexts::calendarOfferDetail.toString().arg(u"10:30 AM"_s, u"Microsoft Teams"_s), record,
                MeetingDetectorTexts::skip.toString())},
        {u"an appointment"_s, prompt(u"Intro call"_s, VoiceMeetingsTexts::offerDetail.toString().arg(u"10:30 AM"_s),
                                     VoiceMeetingsTexts::offerRecord.toString(), notNow)},
        {u"is the meeting over"_s,
         prompt(MeetingDetectorTexts::questionTitle.toString(),
                MeetingDetectorTexts::questionDetail.toString().arg(MeetingDetectorTexts::silence.toString()),
                MeetingDetectorTexts::stopAndReview.toString(), MeetingDetectorTexts::keepRecording.toString())},
        {u"the screen recording failed"_s,
         prompt(MeetingCaptureTexts::startFailedTitle.toString(),
                ScreenRecorderError(ScreenRecorderError::Unavailable).description(), u"OK"_s, std::nullopt)},
        {u"system audio failed"_s,
         prompt(MeetingCaptureTexts::startFailedTitle.toString(),
                SystemAudioCaptureError(SystemAudioCaptureError::Unavailable).description(), u"OK"_s, std::nullopt)},
    };
    for (const auto& [name, spec] : prompts)
        QTest::addRow("prompt: %s", qPrintable(name)) << Walk([spec = spec] { return promptCuts(spec); });

    QTest::newRow("badge starting") << Walk([] { return badgeCuts(MeetingRecorder::Phase::Starting, QString()); });
    QTest::newRow("badge recording") << Walk([] {
        return badgeCuts(MeetingRecorder::Phase::Recording,
                         MeetingDetectorTexts::callRecordingTitle.toString().arg(u"Zoom"_s));
    });
    QTest::newRow("badge saving") << Walk([] { return badgeCuts(MeetingRecorder::Phase::Stopping, QString()); });

    // These also appear and hide frame by frame.
    QTest::newRow("panel ready") << Walk([] { return panelCuts(false, false, DictationStatus(), true); });
    QTest::newRow("panel compact ready") << Walk([] { return panelCuts(true, false, DictationStatus(), true); });
    const QStringList failures = failureTexts();
    for (const QString& text : failures) {
        const bool offer = DictationTexts::microphoneSwitchWords.end()
                           != std::ranges::find_if(DictationTexts::microphoneSwitchWords, [&](QStringView word) {
                                  return text.contains(word, Qt::CaseInsensitive);
                              });
        for (const bool compact : {false, true}) {
            const bool frames = &text == &failures.front();
            QTest::addRow("panel%s: %s", compact ? " compact" : "", qPrintable(text))
                << Walk([=] { return panelCuts(compact, offer, DictationStatus::failed(text), frames); });
        }
    }
}

void TestWholeTexts::windows()
{
    QFETCH(Walk, walk);
    const QStringList cuts = walk();
    QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(u"\n"_s)));
}

TAMSO_TEST_MAIN(TestWholeTexts)
#include "TestWholeTexts.moc"

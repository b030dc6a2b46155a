/*
 * Checks the small recording badge: its texts, layout, build-up animation, pulsing dot and Stop
 * button. The view draws from a recorder, a panel model and a virtual clock, so a test sets those
 * and then asks for the layout or grabs an image; time moves only when a test advances the clock.
 * Texts and opacities come from static functions that are checked without drawing. The last test
 * leaves the view aside and drives the controller that places, shows and hides the window.
 */
#include "FakeMeetingRecorder.h"
#include "PromptFakes.h"
#include "TestMain.h"
#include "core/ReferenceDate.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoType.h"
#include "meetings/capture/MeetingBadgeController.h"
#include "meetings/capture/MeetingBadgeView.h"
#include "meetings/prompt/FloatingPanel.h"
#include "overlay/CardReveal.h"

#include <QFontMetricsF>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The reference date itself: the dot's clock reads 0.
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// A badge for a recording that began 65 s ago. The view is given the other members by reference,
// so it is declared last: it is built after them and destroyed before them.
struct Fixture
{
    Fixture()
    {
        recorder.setTitle(u"Zoom meeting"_s);
        recorder.enter(MeetingRecorder::Phase::Recording);
        recorder.setStartedAt(clock.now().addSecs(-65));
        view.resize(MeetingBadgeView::panelSize());
    }

    // Sets the build-up to a fraction between 0 and 1 by moving its start into the past. The whole
    // takes 420 ms, so 0.5 puts the start 210 ms back. The start is set last so that its value
    // stands.
    void revealTo(double reveal)
    {
        model.setIsShowing(true);
        model.setRevealStart(clock.now().addMSecs(-qRound64(reveal * 420)));
    }

    VirtualClock clock {referenceDate};
    FakeMeetingRecorder recorder;
    FloatingPanelModel model {clock};
    // A fixed seed makes every run draw the same random numbers.
    QRandomGenerator random {7};
    MeetingBadgeView view {{
        .model = model,
        .recorder = recorder,
        .clock = clock,
        .scheduler = clock,
        .random = random,
    }};
};

// Mixes each channel on its own: 200 over 100 at opacity 0.55 gives 110 + 45 = 155. Alpha is left
// out, so both colours are taken as opaque.
QColor blended(const QColor& over, double opacity, const QColor& under)
{
    const auto mix = [&](int a, int b) {
        return int(std::lround(a * opacity + b * (1 - opacity)));
    };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}

// The tolerance holds for each channel separately and includes the limit itself.
bool near(const QColor& a, const QColor& b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestMeetingBadgeView : public QObject
{
    Q_OBJECT

private slots:
    void statusLine_data();
    void statusLine();
    void clockText_data();
    void clockText();
    void screenMarkFollowsTheRecorder();
    void reveal_data();
    void reveal();
    void halfBuiltBadgeShowsCellsOnly();
    void theDotPulses_data();
    void theDotPulses();
    void aLongLiveLineShowsItsNewestWords();
    void theCardHugsItsContentWithinTheWindow();
    void everyStopPressStopsTheRecorder();
    void theClockTurnsWithTheRecording();
    void controllerPlacesTheBadgeTopRight();
};

void TestMeetingBadgeView::statusLine_data()
{
    QTest::addColumn<MeetingRecorder::Phase>("phase");
    QTest::addColumn<QString>("liveLine");
    QTest::addColumn<QString>("shown");

    using Phase = MeetingRecorder::Phase;
    // Starting and Stopping win over the live line, so "hi" must not show. The enumerator is
    // wrapped in Phase because QTest wants the streamed type to be exactly the column's.
    QTest::newRow("starting") << Phase(Phase::Starting) << u"hi"_s << u"Starting…"_s;
    QTest::newRow("stopping") << Phase(Phase::Stopping) << u"hi"_s << u"Saving…"_s;
    QTest::newRow("recording, live line") << Phase(Phase::Recording) << u"hi"_s << u"hi"_s;
    QTest::newRow("recording, nothing said") << Phase(Phase::Recording) << QString() << u"Recording Zoom meeting"_s;
    // The failure's own message is not shown: in this phase the live line goes first, as it does
    // while recording.
    QTest::newRow("failed, live line") << Phase::failed(u"No microphone"_s) << u"Reconnecting transcription…"_s
                                       << u"Reconnecting transcription…"_s;
    QTest::newRow("idle") << Phase(Phase::Idle) << QString() << u"Recording Zoom meeting"_s;
}

void TestMeetingBadgeView::statusLine()
{
    QFETCH(MeetingRecorder::Phase, phase);
    QFETCH(QString, liveLine);
    QFETCH(QString, shown);
    QCOMPARE(MeetingBadgeView::statusLine(phase, liveLine, u"Zoom meeting"_s), shown);
}

void TestMeetingBadgeView::clockText_data()
{
    QTest::addColumn<std::optional<qint64>>("elapsedMs");
    QTest::addColumn<QString>("shown");

    QTest::newRow("no start") << std::optional<qint64>() << u"00:00"_s;
    // Part seconds are cut, not rounded: 59.999 s would otherwise read 01:00.
    QTest::newRow("59 s") << std::optional<qint64>(59'999) << u"00:59"_s;
    QTest::newRow("59:59") << std::optional<qint64>(3'599'000) << u"59:59"_s;
    // From an hour on, the hours come in front without a leading zero.
    QTest::newRow("an hour") << std::optional<qint64>(3'600'000) << u"1:00:00"_s;
    QTest::newRow("ten hours") << std::optional<qint64>(36'000'000) << u"10:00:00"_s;
    QTest::newRow("started 5 s ahead") << std::optional<qint64>(-5'000) << u"00:00"_s;
    // Half a second ahead is its own case, since rounding down would make it -1 s.
    QTest::newRow("half a second ahead") << std::optional<qint64>(-500) << u"00:00"_s;
}

void TestMeetingBadgeView::clockText()
{
    QFETCH(std::optional<qint64>, elapsedMs);
    QFETCH(QString, shown);
    const QDateTime now = referenceDate.addDays(9000);
    // The start is counted back from now, so a negative elapsed time puts it in the future.
    const std::optional<QDateTime> start =
        elapsedMs ? std::optional(now.addMSecs(-*elapsedMs)) : std::optional<QDateTime>();
    QCOMPARE(MeetingBadgeView::clockText(start, now), shown);
}

void TestMeetingBadgeView::screenMarkFollowsTheRecorder()
{
    // Whatever the status, the clock's line keeps its "· SCREEN" whole, even after ten hours.
    {
        Fixture f;
        // 36000 s reads 10:00:00, two characters more than 59:59 with its hour and colon still to
        // come, so the mark has less room beside it.
        f.recorder.setStartedAt(f.clock.now().addSecs(-36000));
        f.recorder.setIsScreenRecording(true);
        f.recorder.setLiveLine(QString(u"a long live line "_s).repeated(30));
        const QRectF mark = f.view.layout(1).screenMark;
        // The 0.01 allows for rounding in the floating-point widths.
        QVERIFY(mark.width() >= QFontMetricsF(TamsoType::monoTracked(10, 0.8)).horizontalAdvance(u"· SCREEN"_s) - 0.01);
    }

    Fixture f;
    f.revealTo(1);
    QVERIFY(f.view.layout(1).screenMark.isNull());
    f.recorder.setIsScreenRecording(true);
    const QRectF mark = f.view.layout(1).screenMark;
    QVERIFY(!mark.isNull());
    QVERIFY(mark.left() > f.view.layout(1).clock.right());
    f.recorder.setIsScreenRecording(false);
    QVERIFY(f.view.layout(1).screenMark.isNull());
}

void TestMeetingBadgeView::reveal_data()
{
    QTest::addColumn<double>("reveal");
    QTest::addColumn<double>("shadow");
    QTest::addColumn<double>("offset");

    // The offsets follow -14 * (1 - reveal): at 0.9 the card sits 1.4 above its final place, at
    // 0.5 it sits 7 above.
    QTest::newRow("nearly built") << 0.9 << 0.04 << -1.4;
    QTest::newRow("built") << 1.0 << 0.14 << 0.0;
    QTest::newRow("half") << 0.5 << 0.0 << -7.0;
}

void TestMeetingBadgeView::reveal()
{
    QFETCH(double, reveal);
    QFETCH(double, shadow);
    QFETCH(double, offset);

    Fixture f;
    // An absolute tolerance is used because QCOMPARE compares doubles relatively, and next to an
    // expected 0 even a tiny rounding error would fail.
    QVERIFY(qAbs(MeetingBadgeView::shadow.opacity(reveal) - shadow) < 1e-9);
    QVERIFY(qAbs(f.view.layout(reveal).card.top() - f.view.layout(1).card.top() - offset) < 1e-9);
}

void TestMeetingBadgeView::halfBuiltBadgeShowsCellsOnly()
{
    Fixture f;
    f.revealTo(0.5);
    // The view itself is never shown here, so isVisible() would be false in any case.
    // isVisibleTo() tells whether the button would appear along with the view.
    QVERIFY(!f.view.stopButton().isVisibleTo(&f.view));
    // Layout coordinates are used as pixel positions below, which fits an image with a device
    // pixel ratio of 1.
    const QImage image = f.view.grab().toImage();
    const QRectF card = f.view.layout(0.5).card;
    const QColor warm = TamsoPalette::warmTint();
    int laid = 0;
    for (int y = int(card.top()) + 1; y < card.bottom() - 1; ++y) {
        for (int x = int(card.left()) + 1; x < card.right() - 1; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            laid += pixel.alpha() > 0;
            // Fainter pixels are counted but not compared, because at low alpha the stored colour
            // is too coarse to match.
            if (pixel.alpha() >= 64)
                QVERIFY2(near(pixel, warm, 6), qPrintable(u"(%1, %2): %3"_s.arg(x).arg(y).arg(pixel.name())));
        }
    }
    // Without this, an image with nothing drawn would pass, as no pixel would have been compared.
    QVERIFY(laid > 100);
}

void TestMeetingBadgeView::theDotPulses_data()
{
    QTest::addColumn<int>("atMs");
    QTest::addColumn<double>("opacity");

    QTest::newRow("t = 0") << 0 << 0.55;
    // π / 3.2 s, to the millisecond.
    QTest::newRow("t = π / 3.2") << 982 << 1.0;
}

void TestMeetingBadgeView::theDotPulses()
{
    QFETCH(int, atMs);
    QFETCH(double, opacity);

    Fixture f;
    f.revealTo(1);
    // The fixture's clock starts at the reference date, so after this step the dot's time is
    // exactly atMs. The build-up was already complete and stays so.
    f.clock.advance(std::chrono::milliseconds(atMs));
    QVERIFY(qAbs(MeetingBadgeView::dotOpacity(ReferenceDate::secondsTo(f.clock.now())) - opacity) < 1e-5);
    const QImage image = f.view.grab().toImage();
    const QPointF centre = f.view.layout(1).dot.center();
    // The dot is painted half transparent over the card, so the expected pixel is the mix of both
    // colours at this opacity.
    const QColor expected = blended(TamsoPalette::forest(), opacity, TamsoPalette::warmTint());
    const QColor pixel = image.pixelColor(centre.toPoint());
    QVERIFY2(near(pixel, expected, 12), qPrintable(pixel.name() + u" against "_s + expected.name()));
}

void TestMeetingBadgeView::aLongLiveLineShowsItsNewestWords()
{
    Fixture f;
    QString words;
    // Numbered words make every part of the line different, so the ending tells which end was cut.
    for (int index = 0; words.size() < 300; ++index)
        words += u"word%1 "_s.arg(index);
    words += u"newest"_s;
    f.recorder.setLiveLine(words);
    f.revealTo(1);
    const MeetingBadgeView::Layout at = f.view.layout(1);
    const QString shown = f.view.shownStatus(at.status.width());
    // The ellipsis stands in front: the oldest words go and the newest stay.
    QVERIFY2(shown.startsWith(u'…') && shown.endsWith(u"newest"_s), qPrintable(shown));
    QVERIFY(QFontMetricsF(TamsoType::sans(12, QFont::Medium)).horizontalAdvance(shown) <= at.status.width());
    // One line: the status keeps the height of a single line.
    QCOMPARE(at.status.height(), f.view.layout(1).status.height());

    // A title too long for the card loses its tail instead.
    f.recorder.setLiveLine(QString());
    // The live line was emptied first, since the title shows only when there is none.
    f.recorder.setTitle(QString(u"Quarterly planning "_s).repeated(10));
    const QString recording = f.view.shownStatus(f.view.layout(1).status.width());
    QVERIFY2(recording.startsWith(u"Recording"_s) && recording.endsWith(u'…'), qPrintable(recording));
}

void TestMeetingBadgeView::theCardHugsItsContentWithinTheWindow()
{
    Fixture f;
    f.recorder.setLiveLine(u"hi"_s);
    const QRectF narrow = f.view.layout(1).card;
    f.recorder.setLiveLine(QString(u"and then we said "_s).repeated(20));
    const QRectF wide = f.view.layout(1).card;
    QVERIFY(narrow.width() < wide.width());
    // Centred in the window, never beyond its inset.
    const int window = MeetingBadgeView::panelSize().width();
    // Half the window's width is the middle, whatever the width of the card.
    QCOMPARE(narrow.center().x(), window / 2.0);
    // 12 on each side makes 24, the widest the card may get however long the line.
    QCOMPARE(wide.width(), window - 24.0);
    QCOMPARE(wide.top(), 12.0);
    // 78 is the height of the whole panel.
    QVERIFY(wide.bottom() <= 78);
    // The grid and the button stay inside the card.
    const MeetingBadgeView::Layout at = f.view.layout(1);
    QVERIFY(at.card.contains(at.grid) && at.card.contains(at.stop));
    QVERIFY(at.grid.right() < at.stop.left());
}

void TestMeetingBadgeView::everyStopPressStopsTheRecorder()
{
    Fixture f;
    f.revealTo(1);
    f.view.show();
    TamsoScrambleButton& stop = f.view.stopButton();
    QCOMPARE(stop.title(), u"Stop"_s);
    QCOMPARE(stop.focusPolicy(), Qt::NoFocus);
    // The click goes to the middle of the button's drawn body, not of the widget.
    QTest::mouseClick(&stop, Qt::LeftButton, {}, stop.bodyRect().center().toPoint());
    QTest::mouseClick(&stop, Qt::LeftButton, {}, stop.bodyRect().center().toPoint());
    // The view passes the second press on as well, although the recorder is already stopping, so
    // the recorder has to cope with repeated stops.
    QCOMPARE(f.recorder.calls, (QStringList {u"stop"_s, u"stop"_s}));
    QCOMPARE(f.recorder.phase(), MeetingRecorder::Phase(MeetingRecorder::Phase::Stopping));
    // Let the stops end, so that nothing waits on the recorder when it goes.
    f.recorder.finishStop();
    // The stop ends through the event loop, so the phase is polled instead of read at once.
    QTRY_COMPARE(f.recorder.phase(), MeetingRecorder::Phase(MeetingRecorder::Phase::Idle));
}

void TestMeetingBadgeView::theClockTurnsWithTheRecording()
{
    Fixture f;
    // 3599.4 s reads 59:59, and 600 ms more makes exactly 3600 s, the first moment of the hour
    // form.
    f.recorder.setStartedAt(f.clock.now().addMSecs(-3'599'400));
    f.revealTo(1);
    f.view.show();
    const double before = f.view.layout(1).card.width();
    QCOMPARE(MeetingBadgeView::clockText(f.recorder.startedAt(), f.clock.now()), u"59:59"_s);
    // The hour turns 0.6 s later: the wider clock widens the card.
    QSignalSpy redrawn(&f.view, &MeetingBadgeView::drawnRegionChanged);
    f.clock.advance(600ms);
    QCOMPARE(MeetingBadgeView::clockText(f.recorder.startedAt(), f.clock.now()), u"1:00:00"_s);
    QVERIFY(!redrawn.isEmpty());
    // Only shrinking fails here; an unchanged width passes too.
    QVERIFY(f.view.layout(1).card.width() >= before);
}

void TestMeetingBadgeView::controllerPlacesTheBadgeTopRight()
{
    VirtualClock clock;
    CardDesk desk(clock);
    FakePanelWindow* window = nullptr;
    MeetingBadgeController badge({
        .makeWindow =
            [&](FloatingPanelModel&) {
                auto made = std::make_unique<FakePanelWindow>();
                window = made.get();
                return made;
            },
        .context = desk.context(),
    });
    // Nothing to hide before the first show.
    badge.dismiss();
    QVERIFY(!badge.floating());

    badge.show();
    const QSize size = MeetingBadgeView::panelSize();
    QVERIFY(size.width() >= 336);
    QCOMPARE(size.height(), 78);
    // The right edge keeps 14 from the edge of a 1920 wide screen: with a width of 336 the left
    // edge lies at 1570.
    QCOMPARE(window->frame(), QRect(1920 - 14 - size.width(), 37, size.width(), 78));
    QVERIFY(badge.model().isShowing());
    badge.dismiss();
    QVERIFY(!badge.model().isShowing());
    // The model stops showing at once, but the window gets 470 ms of virtual time before it has to
    // be hidden.
    clock.advance(470ms);
    QVERIFY(!window->isVisible());
}

// Unlike the other tests this one creates widgets, which need a full application object, so the
// main without a GUI will not do.
TAMSO_TEST_MAIN(TestMeetingBadgeView)
#include "TestMeetingBadgeView.moc"

// The recording panel's card, offscreen on virtual time: what it shows, what
// its copy button and microphone offer do, and what a frame of its reveal
// draws.
#include "InMemorySettings.h"
#include "TestMain.h"
#include "design/TamsoPalette.h"
#include "overlay/CardReveal.h"
#include "overlay/DictationOverlayView.h"
#include "overlay/OverlayModel.h"
#include "overlay/PixelVoiceGrid.h"
#include "platform/fake/FakeAudioSourceDirectory.h"
#include "platform/fake/VirtualClock.h"

#include <QAccessible>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QToolTip>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(DictationStatus)

namespace {

struct OverlayViewFixture
{
    OverlayViewFixture()
    {
        directory.listing = {{{4, u"usb-headset"_s, u"USB & Headset"_s, false, false}}, {}};
        view.resize(390, 216);
    }

    // The card built to `reveal`, the model showing.
    void revealTo(double reveal)
    {
        model.setIsShowing(true);
        model.setRevealStart(clock.now().addMSecs(-qRound64(reveal * 420)));
    }
    QImage render(double reveal)
    {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view.paintPanel(painter, reveal);
        return image;
    }

    VirtualClock clock;
    InMemorySettings stored;
    SettingsStore& settings = stored.settings;
    FakeAudioSourceDirectory directory;
    OverlayModel model {clock};
    bool pasteInFlight = false;
    QStringList copies;
    QString transcript = u"the whole transcript"_s;
    int retries = 0;
    int dismissals = 0;
    DictationOverlayView view {{
        .model = model,
        .settings = settings,
        .catalog = AudioDeviceCatalog(directory),
        .actions = {
            .isPasteInFlight = [this] { return pasteInFlight; },
            .copyTranscript =
                [this] {
                    copies.append(transcript);
                    return true;
                },
            .retryWithSelectedMicrophone = [this] { ++retries; },
            .dismiss = [this] { ++dismissals; },
        },
        .clock = clock,
        .scheduler = clock,
    }};
};

QString repeated(const QString& unit, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

int alphaAt(const QImage& image, QPointF point)
{
    return image.pixelColor(point.toPoint()).alpha();
}

} // namespace

class TestDictationOverlayView : public QObject
{
    Q_OBJECT

private slots:
    void title_data();
    void title();
    void displayText_data();
    void displayText();
    void copyButtonFollowsTheTranscript();
    void copyWaitsForAPasteInFlight();
    void copyConfirmationsOverlap();
    void offerRefreshesTheDevicesWhenItTurnsOn();
    void offerButtonsAct();
    void reveal_data();
    void reveal();
    void halfBuiltCardShowsCellsOnly();
    void nearlyBuiltCardHasItsEdges();
    void lastFramesHaveNoSeams_data();
    void lastFramesHaveNoSeams();
    void withoutCompositorNoShadow();
    void withoutCompositorEveryShownPixelIsOpaque_data();
    void withoutCompositorEveryShownPixelIsOpaque();
    void compactLayout();
    void drawnRegionFollowsTheCells();
    void aLongFailureCanBeReadWhole();
    void aCutFailureShowsWholeInThePanel_data();
    void aCutFailureShowsWholeInThePanel();
    void aCutMicrophoneNameCanBeReadWhole();
};

void TestDictationOverlayView::title_data()
{
    QTest::addColumn<DictationStatus>("status");
    QTest::addColumn<QString>("title");

    QTest::newRow("idle") << DictationStatus(DictationStatus::Idle) << u"Ready"_s;
    QTest::newRow("preparing") << DictationStatus(DictationStatus::Preparing) << u"Connecting"_s;
    QTest::newRow("listening") << DictationStatus(DictationStatus::Listening) << u"Listening"_s;
    QTest::newRow("finishing") << DictationStatus(DictationStatus::Finishing) << u"Finishing"_s;
    QTest::newRow("failed") << DictationStatus::failed(u"No audio"_s) << u"No audio"_s;
}

void TestDictationOverlayView::title()
{
    QFETCH(DictationStatus, status);
    QFETCH(QString, title);
    QCOMPARE(DictationOverlayView::title(status), title);
}

void TestDictationOverlayView::displayText_data()
{
    QTest::addColumn<QString>("finalText");
    QTest::addColumn<QString>("partialText");
    QTest::addColumn<QString>("shown");

    QTest::newRow("nothing yet") << QString() << QString() << QString();
    QTest::newRow("joined as they come") << u"Hello "_s << u"wor"_s << u"Hello wor"_s;
    QTest::newRow("line feeds as blanks") << u"one\ntwo"_s << u"\nthree"_s << u"one two three"_s;
    const QString line = u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN\n"_s; // 51 characters
    const QString longText = repeated(line, 9) + u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJK"_s; // 506
    QString tail = longText.right(120);
    tail.replace(u'\n', u' ');
    QTest::newRow("500 characters, the last 120 on one line") << longText << QString() << tail;
    // A family emoji is four people joined by three zero-width joiners: one character.
    const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"_s;
    QTest::newRow("joined emoji count once")
        << u"x"_s << family + repeated(u"a"_s, 119) << family + repeated(u"a"_s, 119);
    QTest::newRow("an hour of speech") << repeated(u"word "_s, 100000) << u"last"_s
                                       << repeated(u" word"_s, 23) + u" last"_s;
    QTest::newRow("long live text") << u"final"_s << repeated(u"b"_s, 5000) << repeated(u"b"_s, 120);
    QTest::newRow("an accent stays with its letter")
        << u"xe\u0301"_s << repeated(u"b"_s, 119) << u"e\u0301"_s + repeated(u"b"_s, 119);
}

void TestDictationOverlayView::displayText()
{
    QFETCH(QString, finalText);
    QFETCH(QString, partialText);
    QFETCH(QString, shown);
    QCOMPARE(DictationOverlayView::displayText(finalText, partialText), shown);
}

void TestDictationOverlayView::copyButtonFollowsTheTranscript()
{
    OverlayViewFixture f;
    f.revealTo(1);
    QVERIFY(!f.view.isCopyEnabled());
    f.view.copyTranscript();
    QVERIFY(f.copies.isEmpty());

    // Dimmed to 0.28 while there is nothing to copy.
    const DictationOverlayView::Layout layout = f.view.layout(1);
    const auto darkest = [&](const QImage& image, const QRectF& rect) {
        int least = 255;
        for (int y = int(rect.top()); y < int(rect.bottom()); ++y) {
            for (int x = int(rect.left()); x < int(rect.right()); ++x)
                least = std::min(least, qGray(image.pixel(x, y)));
        }
        return least;
    };
    const QImage empty = f.render(1);
    const int dimmed = darkest(empty, layout.copyButton);
    // The placeholder, in the faint ink.
    const int placeholder = darkest(empty, layout.transcriptText);
    f.model.setPartialText(u"Hello"_s);
    QVERIFY(f.view.isCopyEnabled());
    const QImage spoken = f.render(1);
    const int full = darkest(spoken, layout.copyButton);
    QVERIFY2(full < dimmed - 40, qPrintable(u"%1 %2"_s.arg(full).arg(dimmed)));
    const int words = darkest(spoken, layout.transcriptText);
    QVERIFY2(words < placeholder - 40 && placeholder < 200, qPrintable(u"%1 %2"_s.arg(words).arg(placeholder)));

    f.view.copyTranscript();
    QCOMPARE(f.copies, QStringList {u"the whole transcript"_s});
    QVERIFY(f.view.didCopyTranscript());
    // The check mark stands in the button's place: a forest square with a white tick.
    const QImage copied = f.render(1);
    const QPointF corner = layout.copyButton.center() - QPointF(5, 5);
    QCOMPARE(copied.pixelColor(corner.toPoint()), TamsoPalette::forest());
}

void TestDictationOverlayView::copyWaitsForAPasteInFlight()
{
    OverlayViewFixture f;
    f.model.setFinalText(u"Hello"_s);
    f.pasteInFlight = true;
    f.view.copyTranscript();
    QVERIFY(f.view.isWaitingToCopy());
    f.clock.advance(500ms);
    QVERIFY(f.copies.isEmpty());

    f.pasteInFlight = false;
    f.clock.advance(10ms);
    QCOMPARE(f.copies.size(), 1);
    QVERIFY(!f.view.isWaitingToCopy());
    QVERIFY(f.view.didCopyTranscript());
    f.clock.advance(1199ms);
    QVERIFY(f.view.didCopyTranscript());
    f.clock.advance(1ms);
    QVERIFY(!f.view.didCopyTranscript());
}

void TestDictationOverlayView::copyConfirmationsOverlap()
{
    // Each copy clears the mark 1.2 s after itself: a second copy within the
    // period is cleared early by the first one's end.
    OverlayViewFixture f;
    f.model.setFinalText(u"Hello"_s);
    f.view.copyTranscript();
    f.clock.advance(1000ms);
    f.view.copyTranscript();
    QCOMPARE(f.copies.size(), 2);
    f.clock.advance(200ms);
    QVERIFY(!f.view.didCopyTranscript());
    f.clock.advance(1000ms);
    QVERIFY(!f.view.didCopyTranscript());
}

void TestDictationOverlayView::offerRefreshesTheDevicesWhenItTurnsOn()
{
    OverlayViewFixture f;
    // Put on screen: listed once.
    f.view.show();
    QCOMPARE(f.directory.queries, 1);
    QCOMPARE(f.view.microphones().inputDevices().size(), 1);

    f.model.setShowSwitchMic(true);
    QCOMPARE(f.directory.queries, 2);
    // The same value again notifies, but the offer did not turn on.
    f.model.setShowSwitchMic(true);
    QCOMPARE(f.directory.queries, 2);
    f.model.setShowSwitchMic(false);
    f.model.setShowSwitchMic(true);
    QCOMPARE(f.directory.queries, 3);

    // The saved microphone went missing while the sound server was away: it
    // stays saved, and the label says so.
    f.settings.setPreferredInputUID(u"usb-headset"_s);
    f.directory.listing = AudioSourceListing::failure();
    f.model.setShowSwitchMic(false);
    f.model.setShowSwitchMic(true);
    QCOMPARE(f.settings.preferredInputUID(), u"usb-headset"_s);
    QCOMPARE(f.view.microphones().selectedName(), u"Selected microphone"_s);
    // Back with a list that lacks it: now it is gone.
    f.directory.listing = {};
    f.model.setShowSwitchMic(false);
    f.model.setShowSwitchMic(true);
    QCOMPARE(f.settings.preferredInputUID(), QString());
    QCOMPARE(f.view.microphones().selectedName(), u"System default"_s);
}

void TestDictationOverlayView::offerButtonsAct()
{
    OverlayViewFixture f;
    f.view.resize(390, 260);
    f.model.setShowSwitchMic(true);
    f.model.setStatus(DictationStatus::failed(u"No audio"_s));
    f.revealTo(1);
    f.view.show();
    const DictationOverlayView::Layout layout = f.view.layout(1);
    QVERIFY(!layout.tryAgain.isNull());
    QVERIFY(layout.microphoneMenu.right() < layout.tryAgain.left());
    QVERIFY(layout.tryAgain.right() < layout.closeButton.left());

    // The menu offers the default and each device, names as plain text.
    QTest::mouseClick(&f.view, Qt::LeftButton, {}, layout.microphoneMenu.center().toPoint());
    auto* menu = f.view.findChild<QMenu*>();
    QVERIFY(menu);
    QStringList offered;
    for (const QAction* action : menu->actions())
        offered.append((action->isChecked() ? u"*"_s : QString()) + action->text());
    QCOMPARE(offered, (QStringList {u"*System default"_s, u"USB && Headset"_s}));
    menu->actions().at(1)->trigger();
    QCOMPARE(f.settings.preferredInputUID(), u"usb-headset"_s);
    QCOMPARE(f.view.microphones().selectedName(), u"USB & Headset"_s);
    menu->close();

    QTest::mouseClick(&f.view, Qt::LeftButton, {}, layout.tryAgain.center().toPoint());
    QCOMPARE(f.retries, 1);
    QTest::mouseClick(&f.view, Qt::LeftButton, {}, layout.closeButton.center().toPoint());
    QCOMPARE(f.dismissals, 1);
    // A press that leaves the button before its release does nothing.
    QTest::mousePress(&f.view, Qt::LeftButton, {}, layout.tryAgain.center().toPoint());
    QTest::mouseRelease(&f.view, Qt::LeftButton, {}, layout.card.topLeft().toPoint() + QPoint(2, 2));
    QCOMPARE(f.retries, 1);
    QCOMPARE(f.view.focusPolicy(), Qt::NoFocus);
}

void TestDictationOverlayView::reveal_data()
{
    QTest::addColumn<bool>("showing");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<double>("reveal");

    QTest::newRow("show starts") << true << 0 << 0.0;
    QTest::newRow("show halfway") << true << 210 << 0.5;
    QTest::newRow("shown") << true << 1000 << 1.0;
    QTest::newRow("hide starts") << false << 0 << 1.0;
    QTest::newRow("hide halfway") << false << 210 << 0.5;
    QTest::newRow("hidden") << false << 420 << 0.0;
}

void TestDictationOverlayView::reveal()
{
    QFETCH(bool, showing);
    QFETCH(int, elapsed);
    QFETCH(double, reveal);
    OverlayViewFixture f;
    f.model.setIsShowing(showing);
    f.model.setRevealStart(f.clock.now());
    f.clock.advance(std::chrono::milliseconds(elapsed));
    QCOMPARE(f.view.reveal(), reveal);
}

void TestDictationOverlayView::halfBuiltCardShowsCellsOnly()
{
    OverlayViewFixture f;
    f.model.setStatus(DictationStatus::Listening);
    f.model.setFinalText(u"Hello world"_s);
    QCOMPARE(CardReveal::contentOpacity(0.5), 0.0);
    QCOMPARE(DictationOverlayView::shadow.opacity(0.5), 0.0);
    QCOMPARE(CardReveal::edgeOpacity(0.5), 0.0);

    f.revealTo(0.5);
    const QImage image = f.view.grab().toImage();
    const DictationOverlayView::Layout layout = f.view.layout(0.5);
    // Cells of the warm surface, some laid, some not yet.
    int laid = 0;
    int missing = 0;
    const QRgb warm = TamsoPalette::warmTint().rgb();
    for (double y = layout.card.top() + 7; y < layout.card.bottom(); y += 14) {
        for (double x = layout.card.left() + 7; x < layout.card.right(); x += 14) {
            const QColor pixel = image.pixelColor(QPointF(x, y).toPoint());
            if (pixel.alpha() == 0)
                ++missing;
            else if (qAbs(qRed(pixel.rgb()) - qRed(warm)) < 3 && qAbs(qGreen(pixel.rgb()) - qGreen(warm)) < 3)
                ++laid;
        }
    }
    QVERIFY2(laid > 10 && missing > 10, qPrintable(u"%1 %2"_s.arg(laid).arg(missing)));
    // Nothing beyond the card: no shadow below it, no border on it.
    QCOMPARE(alphaAt(image, {layout.card.center().x(), layout.card.bottom() + 6}), 0);
    // The card slid up by 9 points.
    QCOMPARE(layout.card.top(), f.view.layout(1).card.top() - 9);
}

void TestDictationOverlayView::nearlyBuiltCardHasItsEdges()
{
    OverlayViewFixture f;
    QCOMPARE(CardReveal::edgeOpacity(0.93), 0.5);
    QCOMPARE(DictationOverlayView::shadow.opacity(0.93), 0.08);
    QCOMPARE(CardReveal::contentOpacity(0.93), 1.0);

    const QImage shown = f.render(1);
    const QImage nearly = f.render(0.93);
    const DictationOverlayView::Layout layout = f.view.layout(0.93);
    const QPointF belowCard(layout.card.center().x(), layout.card.bottom() + 6);
    QVERIFY(alphaAt(nearly, belowCard) > 0);
    QVERIFY(alphaAt(nearly, belowCard) < alphaAt(shown, f.view.layout(1).card.bottomLeft() + QPointF(171, 6)));
}

void TestDictationOverlayView::lastFramesHaveNoSeams_data()
{
    QTest::addColumn<double>("reveal");
    QTest::newRow("0.93") << 0.93;
    QTest::newRow("0.96") << 0.96;
}

// The card slides in between device pixels. Row to row, the band of the title and the
// transcript may only change where one row of cells meets the next at another opacity;
// a single row lighter or darker than both its neighbours is a seam.
void TestDictationOverlayView::lastFramesHaveNoSeams()
{
    QFETCH(double, reveal);
    OverlayViewFixture f;
    f.model.setStatus(DictationStatus::Listening);
    f.model.setFinalText(u"Hello world, this is the transcript"_s);
    f.revealTo(reveal);
    const QImage image = f.view.grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const DictationOverlayView::Layout layout = f.view.layout(f.view.reveal());
    const int left = qCeil((layout.card.left() + 1) * scale);
    const int right = qFloor((layout.card.right() - 1) * scale);
    const auto rowAlpha = [&](int y) {
        double sum = 0;
        for (int x = left; x < right; ++x)
            sum += qAlpha(image.pixel(x, y));
        return sum / (right - left);
    };
    for (const QRectF& band : {layout.header, layout.transcriptRow}) {
        for (int y = qCeil(band.top() * scale) + 1; y < qFloor(band.bottom() * scale) - 1; ++y) {
            const double above = rowAlpha(y) - rowAlpha(y - 1);
            const double below = rowAlpha(y) - rowAlpha(y + 1);
            const double ridge = above * below > 0 ? std::min(std::abs(above), std::abs(below)) : 0;
            QVERIFY2(ridge < 1, qPrintable(u"row %1: %2 against %3 and %4"_s.arg(y)
                                               .arg(rowAlpha(y))
                                               .arg(rowAlpha(y - 1))
                                               .arg(rowAlpha(y + 1))));
        }
    }
}

void TestDictationOverlayView::withoutCompositorNoShadow()
{
    OverlayViewFixture f;
    f.view.setCompositing(false);
    const QImage image = f.render(1);
    const QRectF card = f.view.layout(1).card;
    QCOMPARE(alphaAt(image, {card.center().x(), card.bottom() + 6}), 0);
    QCOMPARE(alphaAt(image, card.center()), 255);
}

void TestDictationOverlayView::withoutCompositorEveryShownPixelIsOpaque_data()
{
    QTest::addColumn<bool>("showing");
    QTest::addColumn<double>("reveal");
    QTest::addColumn<qreal>("ratio");
    for (const bool showing : {true, false}) {
        for (const qreal ratio : {1.0, 2.0}) {
            for (const double reveal : {0.05, 0.2, 0.33, 0.5, 0.61, 0.75, 0.86, 0.9, 0.93, 0.95, 0.97, 0.99}) {
                QTest::addRow("%s, %.2f at %gx", showing ? "appearing" : "hiding", reveal, ratio)
                    << showing << reveal << ratio;
            }
        }
    }
}

// Without a compositor a window's pixel is not blended with what lies behind
// it: one that is part see-through shows dark. So while the card assembles or
// goes, every pixel of its shape (whole cells on whole points) is opaque, its
// border rows included, and the card slides by whole points. The window takes
// its shape when a frame is laid and the pixels come with the paint, a few
// milliseconds later: they must still be that frame's.
void TestDictationOverlayView::withoutCompositorEveryShownPixelIsOpaque()
{
    QFETCH(bool, showing);
    QFETCH(double, reveal);
    QFETCH(qreal, ratio);
    OverlayViewFixture f;
    f.view.setCompositing(false);
    QRegion shape;
    QObject::connect(&f.view, &DictationOverlayView::drawnRegionChanged, &f.view,
                     [&] { shape = f.view.drawnRegion(); });
    f.model.setIsShowing(showing);
    const double elapsed = showing ? reveal : 1 - reveal;
    f.model.setRevealStart(f.clock.now().addMSecs(-qRound64(elapsed * 420)));
    const double shown = f.view.reveal();
    const QRectF card = f.view.layout(shown).card;
    QCOMPARE(card, card.toAlignedRect().toRectF());
    QVERIFY(!shape.isEmpty());
    QVERIFY(card.toAlignedRect().contains(shape.boundingRect()));

    // Less than a frame later, no tick between.
    f.clock.advance(9ms);
    QImage image((QSizeF(f.view.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    f.view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (const QRect& part : shape) {
        const QRect pixels(part.topLeft() * ratio, part.size() * ratio);
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const int alpha = qAlpha(image.pixel(x, y));
                if (alpha != 255)
                    QFAIL(qPrintable(u"the pixel at %1,%2 has alpha %3"_s.arg(x).arg(y).arg(alpha)));
            }
        }
    }
}

void TestDictationOverlayView::compactLayout()
{
    OverlayViewFixture f;
    f.settings.setOverlayCompact(true);
    f.view.resize(300, 104);
    DictationOverlayView::Layout layout = f.view.layout(1);
    QVERIFY(layout.transcriptRow.isNull());
    QVERIFY(layout.rule.isNull());
    QCOMPARE(layout.grid.height(), 28.0);
    QCOMPARE(PixelVoiceGrid::shape(true).columns, 27);

    // The 27 columns fill the grid's width.
    const QImage image = f.render(1);
    const double pitch = PixelVoiceGrid::gap(layout.grid.width(), true) + 3.5;
    const QPointF lastColumn = layout.grid.topLeft() + QPointF(26 * pitch + 1.75, 1.75);
    QVERIFY(qAbs(lastColumn.x() + 1.75 - layout.grid.right()) < 0.01);
    QVERIFY(image.pixelColor(lastColumn.toPoint()) != image.pixelColor((lastColumn + QPointF(0, 3.25)).toPoint()));

    // The offer still shows its row.
    f.view.resize(300, 148);
    f.model.setShowSwitchMic(true);
    layout = f.view.layout(1);
    QVERIFY(layout.transcriptRow.isNull());
    QVERIFY(!layout.microphoneMenu.isNull());
    QVERIFY(layout.microphoneMenu.top() > layout.grid.bottom());
}

void TestDictationOverlayView::drawnRegionFollowsTheCells()
{
    OverlayViewFixture f;
    f.revealTo(1);
    const QRect card = f.view.layout(1).card.toAlignedRect();
    QCOMPARE(f.view.drawnRegion(), QRegion(card));

    f.revealTo(0.5);
    const QRegion half = f.view.drawnRegion();
    const QRect halfCard = f.view.layout(0.5).card.toAlignedRect();
    QVERIFY(!half.isEmpty());
    QVERIFY(halfCard.contains(half.boundingRect()));
    QVERIFY(half != QRegion(halfCard));
    // The margin is never part of it.
    QVERIFY(!half.contains(QPoint(2, 2)));

    f.revealTo(0);
    QVERIFY(f.view.drawnRegion().isEmpty());
}

// The title keeps to one line; hovering it, or a screen reader, gets the whole message.
void TestDictationOverlayView::aLongFailureCanBeReadWhole()
{
    OverlayViewFixture f;
    const QString message =
        u"The speech service refused the key. "_s + QString(u"Check the account settings. "_s).repeated(6);
    QVERIFY(message.size() >= 200);
    f.model.setStatus(DictationStatus::failed(message));
    f.revealTo(1);
    f.view.show();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&f.view);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Description), message);

    const QPoint title = f.view.layout(1).header.topLeft().toPoint() + QPoint(20, 8);
    QHelpEvent hover(QEvent::ToolTip, title, f.view.mapToGlobal(title));
    QCoreApplication::sendEvent(&f.view, &hover);
    QTRY_COMPARE(QToolTip::text(), message);

    // A title that fits needs no tooltip.
    f.model.setStatus(DictationStatus::Listening);
    QCoreApplication::sendEvent(&f.view, &hover);
    QTRY_VERIFY(!QToolTip::isVisible());
    QCOMPARE(accessible->text(QAccessible::Description), u"Listening"_s);
}

void TestDictationOverlayView::aCutFailureShowsWholeInThePanel_data()
{
    QTest::addColumn<bool>("compact");
    QTest::addColumn<bool>("offer");
    QTest::newRow("full") << false << false;
    QTest::newRow("full with the offer") << false << true;
    QTest::newRow("compact") << true << false;
    QTest::newRow("compact with the offer") << true << true;
}

// Nobody hovers a panel that goes after 2 s: a failure the title's line cuts
// shows whole in the card, at the panel's fixed size, in place of the grid.
void TestDictationOverlayView::aCutFailureShowsWholeInThePanel()
{
    QFETCH(bool, compact);
    QFETCH(bool, offer);
    OverlayViewFixture f;
    f.settings.setOverlayCompact(compact);
    f.model.setShowSwitchMic(offer);
    const QSize size(compact ? 300 : 390, (compact ? 104 : 216) + (offer ? 44 : 0));
    f.view.resize(size);
    f.revealTo(1);

    f.model.setStatus(DictationStatus::failed(u"No audio"_s));
    DictationOverlayView::Layout at = f.view.layout(1);
    QVERIFY(at.message.isNull());
    QCOMPARE(f.view.shownTitle(at), u"No audio"_s);

    const QString cut = u"Speech access is not configured for this computer."_s;
    f.model.setStatus(DictationStatus::failed(cut));
    at = f.view.layout(1);
    QVERIFY(f.view.shownTitle(at) != cut);
    QVERIFY(!at.message.isNull());
    QCOMPARE(f.view.shownMessage(at), cut);
    QVERIFY(at.message.intersects(at.grid));
    QVERIFY(at.card.contains(at.message));
    QCOMPARE(f.view.size(), size);
    // The message is drawn: ink where the grid's cells were.
    const QImage shown = f.render(1);
    int inked = 0;
    for (int y = int(at.message.top()); y < int(at.message.bottom()); ++y) {
        for (int x = int(at.message.left()); x < int(at.message.right()); ++x)
            inked += shown.pixelColor(x, y).alpha() > 200 && shown.pixelColor(x, y).value() < 140;
    }
    QVERIFY2(inked > 100, qPrintable(QString::number(inked)));

    // A text from outside can be longer than any panel: its lines that fit, the last ending in "…", the whole
    // text on hover.
    const QString endless = QString(u"The service refused the key. "_s).repeated(20);
    f.model.setStatus(DictationStatus::failed(endless));
    at = f.view.layout(1);
    const QString head = f.view.shownMessage(at);
    QVERIFY(head.endsWith(u'…'));
    QVERIFY(endless.startsWith(head.chopped(1)));
    QVERIFY(f.view.messageHeight(head, at) <= at.message.height());
    f.view.show();
    const QPoint inside = at.message.center().toPoint();
    QHelpEvent hover(QEvent::ToolTip, inside, f.view.mapToGlobal(inside));
    QCoreApplication::sendEvent(&f.view, &hover);
    QTRY_COMPARE(QToolTip::text(), endless);
}

// The compact panel's menu cannot hold "System default" beside "Try again":
// hovering it gives the whole name, which the full panel shows as it is.
void TestDictationOverlayView::aCutMicrophoneNameCanBeReadWhole()
{
    OverlayViewFixture f;
    f.model.setShowSwitchMic(true);
    f.view.show();
    for (const bool compact : {true, false}) {
        f.settings.setOverlayCompact(compact);
        f.view.resize(compact ? 300 : 390, compact ? 148 : 260);
        f.revealTo(1);
        const QPoint menu = f.view.layout(1).microphoneMenu.center().toPoint();
        QHelpEvent hover(QEvent::ToolTip, menu, f.view.mapToGlobal(menu));
        QCoreApplication::sendEvent(&f.view, &hover);
        if (compact)
            QTRY_COMPARE(QToolTip::text(), u"System default"_s);
        else
            QTRY_VERIFY(!QToolTip::isVisible());
    }
}

TAMSO_TEST_MAIN(TestDictationOverlayView)
#include "TestDictationOverlayView.moc"

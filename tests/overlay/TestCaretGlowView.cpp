// What the caret glow draws: the warm bar over the caret while words arrive,
// the chip's plate once they pause, its halos only where a compositor can blend
// them, and nothing at all before its content pops in.
#include "TestMain.h"
#include "overlay/CaretGlowController.h"
#include "overlay/CaretGlowModel.h"
#include "overlay/CaretGlowView.h"
#include "overlay/CaretStyle.h"
#include "platform/fake/VirtualClock.h"

#include <QImage>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Where the image is read: the bar's centre, a point in the plate, a point just beside the bar's
// centre or, for none, the whole image.
enum class Sample { bar, plate, beside, none };

// Rows fill this by position: {false, true, true, true} is a caret glow that is active, speaking
// and present, and a leading true makes it the field chip.
struct State
{
    bool field = false;
    bool active = false;
    bool speaking = false;
    bool present = false;
};

} // namespace

Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(Sample)

class TestCaretGlowView : public QObject
{
    Q_OBJECT

private slots:
    void pixels_data();
    void pixels();
    void halosFadeOutInsideTheWindow_data();
    void halosFadeOutInsideTheWindow();
};

void TestCaretGlowView::pixels_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("compositing");
    QTest::addColumn<Sample>("sample");
    QTest::addColumn<QColor>("colour");

    const QColor clear(0, 0, 0, 0);
    QTest::newRow("bar while speaking") << State {false, true, true, true} << true << Sample::bar
                                        << QColor(232, 217, 168);
    // The invalid colour asks only for an alpha above 0, which leaves the halo's exact shade open.
    // The next row reads the same point without compositing and must find it clear.
    QTest::newRow("halo beside the bar while speaking")
        << State {false, true, true, true} << true << Sample::beside << QColor();
    QTest::newRow("no halo without a compositor")
        << State {false, true, true, true} << false << Sample::beside << clear;
    QTest::newRow("plate when present and not active")
        << State {false, false, false, true} << true << Sample::plate << QColor(242, 225, 193);
    // Differs from the plate row above only in active, so it is active and not present that keeps
    // the plate away.
    QTest::newRow("no plate while active") << State {false, true, false, true} << true << Sample::plate << clear;
    QTest::newRow("field chip's plate when present")
        << State {true, false, false, true} << true << Sample::plate << QColor(242, 225, 193);
    QTest::newRow("nothing when not present") << State {false, false, false, false} << true << Sample::none << clear;
    QTest::newRow("no field chip when not present")
        << State {true, false, false, false} << true << Sample::none << clear;
}

// Sets the state, lets 2 s of virtual time pass so that the colours compared are those well after
// the change, and paints the view into an image without showing a window.
void TestCaretGlowView::pixels()
{
    QFETCH(State, state);
    QFETCH(bool, compositing);
    QFETCH(Sample, sample);
    QFETCH(QColor, colour);
    VirtualClock clock;
    CaretGlowModel model;
    CaretGlowView view(model, clock, clock);
    view.setCompositing(compositing);
    model.setKind(state.field ? CaretGlowKind::field() : CaretGlowKind::caret(18));
    // A caret 18 high has a glow of 52 × 66 and a field a chip of 52 × 52; roomyFrameSize() adds
    // the room for the halos around it.
    view.resize(CaretGlowController::roomyFrameSize(QSize(52, state.field ? 52 : 66)));
    model.setActive(state.active);
    model.setSpeaking(state.speaking);
    model.setPresent(state.present);
    clock.advance(2s);

    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds arbitrary pixels, so it is cleared for the alpha checks to mean anything.
    // The empty render flags leave out the widget's background and children, so the image holds
    // the view's own painting alone.
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());

    switch (sample) {
    case Sample::bar:
        QCOMPARE(image.pixelColor(view.barRect().center().toPoint()), colour);
        break;
    case Sample::plate: {
        const QRectF plate = view.plateRect();
        const QPoint inside = QPointF(plate.center().x() - 8, plate.center().y()).toPoint();
        QCOMPARE(image.pixelColor(inside), colour);
        break;
    }
    case Sample::beside: {
        const QPoint beside = (view.barRect().center() + QPointF(4, 0)).toPoint();
        if (colour.isValid())
            QCOMPARE(image.pixelColor(beside), colour);
        else
            QVERIFY(image.pixelColor(beside).alpha() > 0);
        break;
    }
    // The row's colour is not used here: each pixel of the image must have alpha 0.
    case Sample::none:
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixelColor(x, y).alpha(), 0);
        break;
    }
}

// caretHeight counts only for a caret; the field chip has a fixed size, so the 18 in its row
// changes nothing. The row of 40 checks that the room around the glow is enough for a longer bar
// too.
void TestCaretGlowView::halosFadeOutInsideTheWindow_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("caretHeight");

    QTest::newRow("bar while speaking") << State {false, true, true, true} << 18;
    QTest::newRow("bar while speaking, a tall caret") << State {false, true, true, true} << 40;
    QTest::newRow("chip after a pause") << State {false, false, false, true} << 18;
    QTest::newRow("field chip") << State {true, false, false, true} << 18;
}

// No halo is cut into a box: the window's outermost ring of pixels stays
// clear in every state, the blur fading out inside it.
void TestCaretGlowView::halosFadeOutInsideTheWindow()
{
    QFETCH(State, state);
    QFETCH(int, caretHeight);
    VirtualClock clock;
    CaretGlowModel model;
    CaretGlowView view(model, clock, clock);
    view.setCompositing(true);
    model.setKind(state.field ? CaretGlowKind::field() : CaretGlowKind::caret(caretHeight));
    const int glowHeight =
        state.field ? CaretGlowController::fieldChipSize : caretHeight + CaretGlowController::caretExtraHeight;
    view.resize(CaretGlowController::roomyFrameSize(QSize(52, glowHeight)));
    model.setActive(state.active);
    model.setSpeaking(state.speaking);
    model.setPresent(state.present);
    // The flash is on in each row, so the ring has to stay clear with it as well.
    model.setFlash(1);
    clock.advance(2s);

    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = image.pixelColor(x, y).alpha();
            drawn += alpha > 0;
            // The ring is the first and last row and column. Any alpha there would mean that the
            // halo reaches the border and ends in a straight edge.
            if (x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1)
                QVERIFY2(alpha == 0, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
        }
    }
    // An image with nothing drawn would have a clear ring too; more than 100 painted pixels rule
    // that out.
    QVERIFY(drawn > 100);
}

TAMSO_TEST_MAIN(TestCaretGlowView)
#include "TestCaretGlowView.moc"

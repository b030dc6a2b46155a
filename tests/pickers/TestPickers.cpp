// The three pickers: which languages a search keeps, what a click, Escape or a
// click outside do, how high the microphone list stands, where a popup opens
// and the edge it shows with and without a compositor, and the anchor grid's
// cells and bars.
#include "SettleEvents.h"
#include "TestMain.h"
#include "design/FlagImageCache.h"
#include "design/FontRegistrar.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"
#include "pickers/AnchorPicker.h"
#include "pickers/LanguagePicker.h"
#include "pickers/MicrophonePicker.h"
#include "pickers/PickerList.h"
#include "pickers/PickerRowDelegate.h"
#include "platform/fake/FakeCompositingManager.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(PickerPopup::Side)

namespace {

QStringList rowTitles(const PickerList& list)
{
    QStringList titles;
    for (int row = 0; row < list.rows().rowCount(); ++row)
        titles.append(list.rows().item(row)->text());
    return titles;
}

QStringList markedRows(const PickerList& list)
{
    QStringList marked;
    for (int row = 0; row < list.rows().rowCount(); ++row) {
        if (list.rows().item(row)->data(PickerRowDelegate::SelectedRole).toBool())
            marked.append(list.rows().item(row)->text());
    }
    return marked;
}

void clickRow(PickerList& list, int row)
{
    list.scrollTo(list.rows().index(row, 0));
    const QRect item = list.visualRect(list.rows().index(row, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      PickerRowDelegate::rowRect(item, list.rows().index(row, 0)).center());
}

QList<MicrophoneChoice::Item> devices(int count)
{
    QList<MicrophoneChoice::Item> items {{u"System default"_s, QString(), true}};
    for (int device = 1; device <= count; ++device)
        items.append({u"Microphone %1"_s.arg(device), u"mic-%1"_s.arg(device), false});
    return items;
}

} // namespace

class TestPickers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void languageSearch_data();
    void languageSearch();
    void languageRowsMarkTheStoredCode_data();
    void languageRowsMarkTheStoredCode();
    void aClickChoosesThenCloses();
    void escapeChangesNothing();
    void microphoneListHeight_data();
    void microphoneListHeight();
    void deviceNamesArePlainText();
    void anchorGrid();
    void anchorCellChoosesAndTheGridStays();
    void popupStaysInTheAvailableArea_data();
    void popupStaysInTheAvailableArea();
    void languagePickerOpensOnTheCurrentChoice();

    void cardEdge_data();
    void cardEdge();
    void aPressOnTheShadowCloses();
    void theCardKeepsItsPlaceWithItsShadow_data();
    void theCardKeepsItsPlaceWithItsShadow();
    void aPickerEndsOnAWholeRow_data();
    void aPickerEndsOnAWholeRow();

private:
    std::unique_ptr<FlagImageCache> m_flags;
    // A desktop with a compositor, as most have.
    FakeCompositingManager m_compositor;
};

void TestPickers::initTestCase()
{
    FontRegistrar::registerBundledFonts(QStringLiteral(TAMSO_RESOURCE_DIR));
    m_flags = std::make_unique<FlagImageCache>(QStringLiteral(TAMSO_RESOURCE_DIR));
}

void TestPickers::languageSearch_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("languages");

    QTest::newRow("ja") << u"ja"_s << QStringList {u"Azerbaijani"_s, u"Gujarati"_s, u"Japanese"_s, u"Punjabi"_s};
    QTest::newRow("JA") << u"JA"_s << QStringList {u"Azerbaijani"_s, u"Gujarati"_s, u"Japanese"_s, u"Punjabi"_s};
    // Spanish by its code alone.
    QTest::newRow("es") << u"es"_s << QStringList {u"Chinese"_s,    u"Estonian"_s, u"Indonesian"_s, u"Japanese"_s,
                                                   u"Portuguese"_s, u"Spanish"_s,  u"Vietnamese"_s};
    QTest::newRow("sl") << u"sl"_s << QStringList {u"Slovak"_s, u"Slovenian"_s};
    // Country codes are not searched.
    QTest::newRow("gb") << u"gb"_s << QStringList {};
    // Nothing is trimmed.
    QTest::newRow("a space") << u" "_s << QStringList {};
    QTest::newRow("English with a space") << u" English"_s << QStringList {};
}

void TestPickers::languageSearch()
{
    QFETCH(QString, search);
    QFETCH(QStringList, languages);

    LanguagePicker picker(QString(), *m_flags, m_compositor);
    QCOMPARE(rowTitles(*picker.list()).size(), 61);
    QCOMPARE(rowTitles(*picker.list()).value(1), u"Afrikaans"_s);
    QCOMPARE(rowTitles(*picker.list()).last(), u"Welsh"_s);

    picker.searchField()->setText(search);
    QCOMPARE(rowTitles(*picker.list()), QStringList {u"Automatic detection"_s} + languages);
}

void TestPickers::languageRowsMarkTheStoredCode_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("automatic") << QString() << QStringList {u"Automatic detection"_s};
    QTest::newRow("English") << u"en"_s << QStringList {u"English"_s};
    QTest::newRow("a code the table lacks") << u"xx"_s << QStringList {};
}

void TestPickers::languageRowsMarkTheStoredCode()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, marked);
    LanguagePicker picker(stored, *m_flags, m_compositor);
    QCOMPARE(markedRows(*picker.list()), marked);
    if (stored == u"en"_s) {
        const int english = picker.list()->rowOf(u"en"_s);
        QCOMPARE(picker.list()->rows().item(english)->data(PickerRowDelegate::CodeRole).toString(), u"en"_s);
    }
}

void TestPickers::aClickChoosesThenCloses()
{
    QWidget host;
    host.resize(400, 100);
    host.show();
    QPointer<LanguagePicker> picker = new LanguagePicker(u"de"_s, *m_flags, m_compositor, &host);
    QStringList order;
    connect(picker, &LanguagePicker::chosen, this, [&](const QString& code) {
        order.append(u"chosen "_s + code);
        QVERIFY(picker && picker->isVisible());
    });
    connect(picker, &PickerPopup::closed, this, [&] { order.append(u"closed"_s); });
    picker->showBelow(host);
    QVERIFY(QTest::qWaitForWindowExposed(picker));
    QCOMPARE(QApplication::focusWidget(), picker->searchField());

    picker->searchField()->setText(u"dan"_s);
    clickRow(*picker->list(), 1);
    QCOMPARE(order, (QStringList {u"chosen da"_s, u"closed"_s}));
    QTRY_VERIFY(!picker);
}

void TestPickers::escapeChangesNothing()
{
    QWidget host;
    host.show();
    auto* picker = new LanguagePicker(u"de"_s, *m_flags, m_compositor, &host);
    QSignalSpy chosen(picker, &LanguagePicker::chosen);
    QSignalSpy closed(picker, &PickerPopup::closed);
    picker->showBelow(host);
    QVERIFY(QTest::qWaitForWindowExposed(picker));
    QTest::keyClicks(picker->searchField(), u"fr"_s);
    QTest::keyClick(picker->searchField(), Qt::Key_Escape);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(chosen.size(), 0);
}

void TestPickers::microphoneListHeight_data()
{
    QTest::addColumn<int>("devices");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("none") << 0 << 90 << false;
    QTest::newRow("four") << 4 << 190 << false;
    QTest::newRow("ten") << 10 << 300 << true;
}

void TestPickers::microphoneListHeight()
{
    QFETCH(int, devices);
    QFETCH(int, height);
    QFETCH(bool, scrolls);
    MicrophonePicker picker(::devices(devices), m_compositor);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QCOMPARE(picker.cardSize(), QSize(320, height));
    QCOMPARE(picker.list()->verticalScrollBar()->maximum() > 0, scrolls);
    // A list that fits has no empty gutter for a scroller.
    QCOMPARE(picker.list()->verticalScrollBar()->isVisible(), scrolls);
    QCOMPARE(picker.list()->viewport()->width() < picker.list()->width(), scrolls);
    QCOMPARE(markedRows(*picker.list()), QStringList {u"System default"_s});
    // The choice is handed out by uid: "" stands for the system default.
    QSignalSpy chosen(&picker, &MicrophonePicker::chosen);
    clickRow(*picker.list(), devices);
    QCOMPARE(chosen.value(0).value(0).toString(), devices ? u"mic-%1"_s.arg(devices) : QString());
}

void TestPickers::deviceNamesArePlainText()
{
    const QString name = u"<b>Mic</b> %1 &amp;"_s;
    MicrophonePicker picker({{u"System default"_s, QString(), false}, {name, u"hostile"_s, true}}, m_compositor);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QCOMPARE(rowTitles(*picker.list()).value(1), name);
    // Drawn as written: as wide as the literal text, tags and entity included.
    const QImage image = picker.list()->viewport()->grab().toImage();
    const QRect row = PickerRowDelegate::rowRect(picker.list()->visualRect(picker.list()->rows().index(1, 0)),
                                                 picker.list()->rows().index(1, 0));
    int rightmostInk = 0;
    for (int x = row.left() + 40; x < row.right() - 40; ++x) {
        for (int y = row.top() + 8; y < row.bottom() - 8; ++y) {
            if (qGray(image.pixel(x * image.devicePixelRatio(), y * image.devicePixelRatio())) < 128)
                rightmostInk = x;
        }
    }
    const QFontMetrics metrics(TamsoType::sans(13));
    QVERIFY2(rightmostInk - (row.left() + 9 + 18 + 10) > metrics.horizontalAdvance(u"Mic %1 &"_s) + 20,
             qPrintable(QString::number(rightmostInk)));
}

void TestPickers::anchorGrid()
{
    AnchorPicker grid(OverlayAnchor::TopCenter, AnchorPicker::standardRows());
    QCOMPARE(grid.sizeHint().height(), 122);
    QCOMPARE(grid.minimumSizeHint().width(), 242);
    grid.resize(400, grid.sizeHint().height());
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    const QList<QPoint> bars {{4, 4}, {16, 4}, {28, 4}, {4, 27}, {16, 27}, {28, 27}};
    const QStringList names {u"Top left"_s,    u"Top centre"_s,    u"Top right"_s,
                             u"Bottom left"_s, u"Bottom centre"_s, u"Bottom right"_s};
    QCOMPARE(grid.cells().size(), 6);
    for (int index = 0; index < 6; ++index) {
        AnchorCell* cell = grid.cells().at(index);
        QCOMPARE(cell->anchor(), OverlayAnchor::allCases().at(index));
        QCOMPARE(cell->size(), QSize(58, 38));
        QCOMPARE(cell->barRect(), QRectF(bars.at(index), QSizeF(26, 7)));
        QCOMPARE(cell->toolTip(), names.at(index));
        QCOMPARE(cell->accessibleName(), names.at(index));
        QCOMPARE(cell->isChecked(), index == 1);
        // Assistive tools hear the place's name and which one is chosen.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(cell);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), names.at(index));
        QCOMPARE(bool(accessible->state().checked), index == 1);
    }
    // Centred across the width, 22 apart, 12 in from the top.
    QCOMPARE(grid.cells().at(0)->geometry().top(), 12);
    QCOMPARE(grid.cells().at(1)->geometry().left() - grid.cells().at(0)->geometry().right() - 1, 22);
    QCOMPARE(grid.cells().at(3)->geometry().top(), 12 + 38 + 22);
    QCOMPARE(grid.cells().at(1)->geometry().center().x(), grid.rect().center().x());

    // Only the chosen cell is forest: its bar and frame.
    const QImage image = grid.grab().toImage();
    const auto pixel = [&](AnchorCell* cell, QPointF point) {
        const QPointF at = (cell->geometry().topLeft() + point) * image.devicePixelRatio();
        return image.pixelColor(at.toPoint());
    };
    QCOMPARE(pixel(grid.cells().at(1), grid.cells().at(1)->barRect().center()), TamsoPalette::forest());
    QVERIFY(pixel(grid.cells().at(0), grid.cells().at(0)->barRect().center()) != TamsoPalette::forest());
    QCOMPARE(pixel(grid.cells().at(1), QPointF(0, 20)), TamsoPalette::forest());
}

void TestPickers::anchorCellChoosesAndTheGridStays()
{
    AnchorPicker grid(OverlayAnchor::TopCenter, AnchorPicker::standardRows());
    grid.show();
    QSignalSpy chosen(&grid, &AnchorPicker::chosen);
    AnchorCell* bottomRight = grid.cells().at(5);
    QTest::mouseClick(bottomRight, Qt::LeftButton);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).value<OverlayAnchor>(), OverlayAnchor(OverlayAnchor::BottomRight));
    QCOMPARE(bottomRight->toolTip(), u"Bottom right"_s);
    // Marked once the setting says so, not before.
    QVERIFY(!bottomRight->isChecked());
    grid.setSelection(OverlayAnchor::BottomRight);
    QVERIFY(bottomRight->isChecked());
    QVERIFY(!grid.cells().at(1)->isChecked());
    QVERIFY(grid.isVisible());
}

void TestPickers::popupStaysInTheAvailableArea_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<PickerPopup::Side>("side");
    QTest::addColumn<QRect>("placed");
    const auto below = PickerPopup::Side::Below;
    const auto above = PickerPopup::Side::Above;
    // The area runs from y 30 to 729; the popup is 320 × 430.
    QTest::newRow("room below") << QRect(100, 100, 200, 38) << below << QRect(100, 142, 320, 430);
    QTest::newRow("near the right edge") << QRect(900, 100, 200, 38) << below << QRect(680, 142, 320, 430);
    QTest::newRow("near the bottom: above") << QRect(100, 600, 200, 38) << below << QRect(100, 166, 320, 430);
    QTest::newRow("above, with room") << QRect(100, 600, 200, 38) << above << QRect(100, 166, 320, 430);
    QTest::newRow("above near the top: below") << QRect(100, 100, 200, 38) << above << QRect(100, 142, 320, 430);
    // Room on neither side, as onboarding's try-out on a 1366 × 768 screen: beside the button on the side with
    // more room, as high as that room, never over the button.
    QTest::newRow("above, more room below") << QRect(100, 300, 200, 38) << above << QRect(100, 342, 320, 388);
    QTest::newRow("below, more room below") << QRect(100, 300, 200, 38) << below << QRect(100, 342, 320, 388);
    QTest::newRow("below, more room above") << QRect(100, 400, 200, 38) << below << QRect(100, 30, 320, 366);
    QTest::newRow("equal room: the side asked") << QRect(100, 361, 200, 38) << above << QRect(100, 30, 320, 327);
    // A button below the area (a window partly off the screen): above it, at the area's edge.
    QTest::newRow("a button below the area") << QRect(100, 900, 200, 38) << below << QRect(100, 300, 320, 430);
}

void TestPickers::popupStaysInTheAvailableArea()
{
    QFETCH(QRect, anchor);
    QFETCH(PickerPopup::Side, side);
    QFETCH(QRect, placed);
    const QRect available(0, 30, 1000, 700);
    const QRect popup = PickerPopup::placement(anchor, QSize(320, 430), available, side);
    QCOMPARE(popup, placed);
    QVERIFY(available.contains(popup));
    QVERIFY(!popup.intersects(anchor));
    QVERIFY(popup.height() > 0);
}

// The language picker opens with the current choice in view, as the current row.
void TestPickers::languagePickerOpensOnTheCurrentChoice()
{
    LanguagePicker picker(u"sv"_s, *m_flags, m_compositor);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    PickerList& list = *picker.list();
    const QModelIndex swedish = list.rows().index(list.rowOf(u"sv"_s), 0);
    QVERIFY(swedish.isValid());
    QVERIFY(list.verticalScrollBar()->value() > 0);
    QVERIFY(list.viewport()->rect().contains(list.visualRect(swedish)));
    QCOMPARE(list.currentIndex(), swedish);
}

namespace {

// A language or a microphone picker of four devices over `compositor`.
std::unique_ptr<PickerPopup> makePicker(bool language, FlagImageCache& flags, const CompositingManager& compositor)
{
    if (language)
        return std::make_unique<LanguagePicker>(u"de"_s, flags, compositor);
    return std::make_unique<MicrophonePicker>(devices(4), compositor);
}

} // namespace

void TestPickers::cardEdge_data()
{
    QTest::addColumn<bool>("language");
    QTest::addColumn<bool>("compositing");
    QTest::addColumn<QSize>("card");
    QTest::newRow("language, compositor") << true << true << QSize(320, 430);
    QTest::newRow("language, no compositor") << true << false << QSize(320, 430);
    QTest::newRow("microphone, compositor") << false << true << QSize(320, 190);
    QTest::newRow("microphone, no compositor") << false << false << QSize(320, 190);
}

// The card's edge: the hairline always, and the floating cards' shadow in a
// see-through margin where a compositor can show it; without one there is no
// margin, which would show black.
void TestPickers::cardEdge()
{
    QFETCH(bool, language);
    QFETCH(bool, compositing);
    QFETCH(QSize, card);
    FakeCompositingManager compositor;
    compositor.running = compositing;
    const std::unique_ptr<PickerPopup> picker = makePicker(language, *m_flags, compositor);
    picker->show();
    QVERIFY(QTest::qWaitForWindowExposed(picker.get()));

    QCOMPARE(picker->cardSize(), card);
    QCOMPARE(picker->hasShadow(), compositing);
    QCOMPARE(picker->testAttribute(Qt::WA_TranslucentBackground), compositing);
    // The shadow's reach: radius 20, moved 8 down.
    const QMargins margins = compositing ? QMargins(20, 12, 20, 28) : QMargins();
    QCOMPARE(picker->size(), card.grownBy(margins));
    QCOMPARE(picker->cardRect(), QRect(QPoint(margins.left(), margins.top()), card));

    const QImage shot = picker->grab().toImage();
    const auto at = [&](QPoint point) {
        return shot.pixelColor(point * shot.devicePixelRatio());
    };
    const QRect inside = picker->cardRect();
    // The hairline on the card's left edge, the paper just inside it.
    QCOMPARE(at(QPoint(inside.left(), inside.center().y())).rgb(), TamsoPalette::border().rgb());
    if (!compositing)
        return;
    // Under the card, its shadow: a little black, more near the card than away from it.
    const QColor near = at(QPoint(inside.center().x(), inside.bottom() + 4));
    const QColor far = at(QPoint(inside.center().x(), inside.bottom() + 24));
    QVERIFY2(near.alphaF() > 0.03 && near.alphaF() < 0.2, qPrintable(QString::number(near.alphaF())));
    QVERIFY(near.alphaF() > far.alphaF());
    QVERIFY(near.lightnessF() < 0.1);
    // Beside the card's top, out of the moved shadow's reach, nothing.
    QCOMPARE(at(QPoint(0, 0)).alpha(), 0);
}

// A press in the shadow is a press outside the card: it closes the popup and
// chooses nothing; a press on the card does not close it.
void TestPickers::aPressOnTheShadowCloses()
{
    QWidget host;
    host.resize(400, 100);
    host.show();
    auto* picker = new LanguagePicker(u"de"_s, *m_flags, m_compositor, &host);
    QSignalSpy chosen(picker, &LanguagePicker::chosen);
    QSignalSpy closed(picker, &PickerPopup::closed);
    picker->showBelow(host);
    QVERIFY(QTest::qWaitForWindowExposed(picker));
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->cardRect().center());
    QCOMPARE(closed.size(), 0);
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->cardRect().center().x(), picker->height() - 4));
    QCOMPARE(closed.size(), 1);
    QCOMPARE(chosen.size(), 0);
}

void TestPickers::theCardKeepsItsPlaceWithItsShadow_data()
{
    QTest::addColumn<bool>("compositing");
    QTest::addColumn<QPoint>("corner");
    QTest::addColumn<PickerPopup::Side>("side");
    const auto below = PickerPopup::Side::Below;
    const auto above = PickerPopup::Side::Above;
    // The corner of the screen the button sits in.
    QTest::newRow("top left, compositor") << true << QPoint(0, 0) << below;
    QTest::newRow("top left, no compositor") << false << QPoint(0, 0) << below;
    QTest::newRow("bottom right, compositor") << true << QPoint(1, 1) << below;
    QTest::newRow("bottom right, no compositor") << false << QPoint(1, 1) << above;
    QTest::newRow("top right, asked above") << true << QPoint(1, 0) << above;
    QTest::newRow("bottom left, asked above") << true << QPoint(0, 1) << above;
}

// On the screen the popup opens on, wherever its button is, the card lies
// where the placement rule puts a popup without a shadow: inside the
// available area and beside its button. Only the shadow may leave the area.
void TestPickers::theCardKeepsItsPlaceWithItsShadow()
{
    QFETCH(bool, compositing);
    QFETCH(QPoint, corner);
    QFETCH(PickerPopup::Side, side);
    FakeCompositingManager compositor;
    compositor.running = compositing;
    QWidget host(nullptr, Qt::FramelessWindowHint);
    const QRect available = host.screen()->availableGeometry();
    host.resize(200, 38);
    host.move(corner.x() ? available.right() + 1 - host.width() : available.left(),
              corner.y() ? available.bottom() + 1 - host.height() : available.top());
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    auto* picker = new LanguagePicker(u"de"_s, *m_flags, compositor, &host);
    picker->showBeside(host, side);
    QVERIFY(QTest::qWaitForWindowExposed(picker));

    const QRect button(host.mapToGlobal(QPoint(0, 0)), host.size());
    QCOMPARE(picker->cardGeometry(), PickerPopup::placement(button, LanguagePicker::pickerSize, available, side));
    QVERIFY(available.contains(picker->cardGeometry()));
    QVERIFY(!picker->cardGeometry().intersects(button));
    picker->close();
}

void TestPickers::aPickerEndsOnAWholeRow_data()
{
    QTest::addColumn<QString>("picker");
    QTest::addColumn<bool>("above");
    QTest::addColumn<int>("fromMiddle");
    QTest::addColumn<bool>("compositing");
    // The button at the area's top or bottom edge leaves the whole picker room
    // on one side; near the middle, room on neither, so the card takes the
    // room on one side. The onboarding page opens its picker above its
    // button, the settings window below.
    constexpr int atTop = -100000;
    constexpr int atBottom = 100000;
    const std::array<std::pair<const char*, int>, 7> places {{
        {"at the top", atTop},
        {"40 above the middle", -40},
        {"17 above the middle", -17},
        {"in the middle", 0},
        {"23 below the middle", 23},
        {"40 below the middle", 40},
        {"at the bottom", atBottom},
    }};
    for (const char* picker : {"language", "language, Swedish chosen", "4 microphones", "14 microphones"}) {
        for (const bool above : {false, true}) {
            for (const auto& [name, fromMiddle] : places) {
                for (const bool compositing : {false, true}) {
                    QTest::addRow("%s, %s, button %s, %s", picker, above ? "above" : "below", name,
                                  compositing ? "compositor" : "no compositor")
                        << QString::fromUtf8(picker) << above << fromMiddle << compositing;
                }
            }
        }
    }
}

// Whatever height a picker takes, whole or shortened to the room beside its
// button, its list ends on a whole row: every row in view shows whole, also
// when it opens scrolled to the current choice, and its card, bottom edge and
// all, lies inside the available area.
void TestPickers::aPickerEndsOnAWholeRow()
{
    QFETCH(QString, picker);
    QFETCH(bool, above);
    QFETCH(int, fromMiddle);
    QFETCH(bool, compositing);
    FakeCompositingManager compositor;
    compositor.running = compositing;
    QWidget host(nullptr, Qt::FramelessWindowHint);
    const QRect available = host.screen()->availableGeometry();
    host.resize(200, 38);
    host.move(available.left() + 40, std::clamp(available.center().y() - host.height() / 2 + fromMiddle,
                                                available.top(), available.bottom() + 1 - host.height()));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    PickerPopup* popup = nullptr;
    PickerList* listed = nullptr;
    if (picker.startsWith(u"language"_s)) {
        auto* language =
            new LanguagePicker(picker.contains(u"Swedish"_s) ? u"sv"_s : QString(), *m_flags, compositor, &host);
        listed = language->list();
        popup = language;
    } else {
        auto* microphones = new MicrophonePicker(devices(picker.section(u' ', 0, 0).toInt()), compositor, &host);
        listed = microphones->list();
        popup = microphones;
    }
    popup->showBeside(host, above ? PickerPopup::Side::Above : PickerPopup::Side::Below);
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    settleEvents();

    const QRect card = popup->cardGeometry();
    QVERIFY(available.contains(card));
    PickerList& list = *listed;
    const QRect viewport = list.viewport()->rect();
    int whole = 0;
    for (int row = 0; row < list.rows().rowCount(); ++row) {
        const QModelIndex index = list.rows().index(row, 0);
        const QRect drawn = PickerRowDelegate::rowRect(list.visualRect(index), index);
        if (!drawn.intersects(viewport))
            continue;
        QVERIFY2(viewport.contains(drawn),
                 qPrintable(u"row %1 is cut: %2 px of it show"_s.arg(row).arg(drawn.intersected(viewport).height())));
        ++whole;
    }
    QVERIFY(whole >= 1);
    if (picker.contains(u"Swedish"_s))
        QVERIFY(viewport.contains(list.visualRect(list.rows().index(list.rowOf(u"sv"_s), 0))));
    // Its bottom edge: the hairline, as on its other edges.
    const QImage shot = popup->grab().toImage();
    const auto at = [&](QPoint point) {
        return shot.pixelColor(point * shot.devicePixelRatio()).rgb();
    };
    const QRect inside = popup->cardRect();
    QCOMPARE(at(QPoint(inside.center().x(), inside.bottom())), TamsoPalette::border().rgb());
    QCOMPARE(at(QPoint(inside.left(), inside.center().y())), TamsoPalette::border().rgb());
    // Just above the bottom edge, the list's paper (the scroller keeps to the
    // right): nothing of a row beyond the last, such as a flag's sliver.
    for (int x = inside.left() + 1; x < inside.center().x(); ++x) {
        if (at(QPoint(x, inside.bottom() - 1)) != TamsoPalette::paper().rgb()) {
            QFAIL(qPrintable(
                u"%1 at %2 just above the bottom edge"_s.arg(QColor(at(QPoint(x, inside.bottom() - 1))).name())
                    .arg(x)));
        }
    }
    popup->close();
}

TAMSO_TEST_MAIN(TestPickers)
#include "TestPickers.moc"

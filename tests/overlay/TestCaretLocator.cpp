// Where the caret of another application's field is, from what its accessibility
// interface answers: the character after the caret, else the one before it, else
// the text markers, else the field alone; unbelievable answers are set aside.
#include "TestMain.h"
#include "overlay/CaretLocator.h"
#include "platform/fake/FakeAccessibilityReader.h"
#include "platform/fake/FakeFocusedElement.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;
using Script = FakeAccessibilityReader::Script;

Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(std::optional<CaretMark>)

namespace {

constexpr qint32 targetPid = 4242;
const QRectF field(100, 95, 300, 26);

// A field whose selection is a start and a length, with its character count and the bounds by
// character index. An index left out of bounds is given no box.
Script textField(TextRange selection, qint64 count, QMap<qint64, QRectF> bounds, const QRectF& frame = field)
{
    Script script;
    script.setFrame(frame);
    script.selection = {selection};
    script.count = {count};
    script.bounds = std::move(bounds);
    return script;
}

Script withCharacters(Script script, QMap<qint64, QString> characters)
{
    script.characters = std::move(characters);
    return script;
}

Script withMarker(Script script, const QRectF& bounds)
{
    script.marker = {TextMarkerRange {}};
    script.markerBounds = {bounds};
    return script;
}

} // namespace

class TestCaretLocator : public QObject
{
    Q_OBJECT

private slots:
    void mark_data();
    void mark();
    void systemWideFocusWhenTheApplicationHasNone();
    void nothingFocusedAnywhere();
    void announcesOncePerApplication();
};

// markerAsked tells apart two routes that lead to the same mark. Some rows also give a box at x
// 400 to a character that must not be used, so that a wrong choice shows in the result.
void TestCaretLocator::mark_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<std::optional<CaretMark>>("expected");
    QTest::addColumn<bool>("markerAsked");

    const QRectF a(150, 100, 8, 16);
    QTest::newRow("mid-word: the next character's left edge")
        << textField({5, 0}, 11, {{5, a}}) << std::optional(CaretMark::caretAt({150, 100, 0, 16}, field)) << false;
    // The caret is at 11 of 11, so 190 + 8 = 198 comes from character 10; asking for character 11
    // would give 400.
    QTest::newRow("at the count: the previous character's right edge, the next one not asked")
        << textField({11, 0}, 11, {{10, {190, 100, 8, 16}}, {11, {400, 400, 8, 16}}})
        << std::optional(CaretMark::caretAt({198, 100, 0, 16}, field)) << false;
    // A failed read is not a count of 0: without a count the caret cannot be told to be at the
    // end, so character 5 is still asked for.
    QTest::newRow("no count: the next character still decides") <<
        [&] {
            Script s = textField({5, 0}, 0, {{5, a}});
            s.count = FakeAccessibilityReader::failedRead<qint64>();
            return s;
        }() << std::optional(CaretMark::caretAt({150, 100, 0, 16}, field))
                                                                << false;
    QTest::newRow("a next character too narrow: the previous one's right edge")
        << textField({5, 0}, 11, {{5, {150, 100, 0.5, 16}}, {4, {142, 100, 8, 16}}})
        << std::optional(CaretMark::caretAt({150, 100, 0, 16}, field)) << false;
    // Nothing lies before index 0, so the first character is asked for even though the caret
    // equals the count, which rules the next character out in the row for 11 of 11.
    QTest::newRow("caret at 0: the first character's left edge")
        << textField({0, 0}, 0, {{0, {104, 100, 8, 16}}}) << std::optional(CaretMark::caretAt({104, 100, 0, 16}, field))
        << false;
    // The line break's box runs on to the end of the line: 290 is more than max(24, 1.6 × 16) =
    // 25.6, so its right edge, 400, is not the caret. The caret goes to the box's left edge, one
    // height down: (110, 100 + 16).
    QTest::newRow("after a line break wider than max(24, 1.6 h): start of the next line")
        << withCharacters(textField({2, 0}, 3, {{1, {110, 100, 290, 16}}}), {{1, u"\n"_s}})
        << std::optional(CaretMark::caretAt({110, 116, 0, 16}, field)) << false;
    QTest::newRow("after a paragraph separator")
        << withCharacters(textField({2, 0}, 2, {{1, {110, 100, 290, 16}}}), {{1, u"\u2029"_s}})
        << std::optional(CaretMark::caretAt({110, 116, 0, 16}, field)) << false;
    // Both code units are the text of a single index, and they count as one line break.
    QTest::newRow("after CR LF") << withCharacters(textField({2, 0}, 2, {{1, {110, 100, 290, 16}}}), {{1, u"\r\n"_s}})
                                 << std::optional(CaretMark::caretAt({110, 116, 0, 16}, field)) << false;
    // 60 is more than max(24, 1.6 × 14) = 24, but a tab starts no new line, so its box is given
    // up. The tab's right edge, 130 + 60, and the marker's, 180 + 10, are both 190; only the last
    // column shows which one was used.
    QTest::newRow("after a 60-wide tab on a 14-high line: the marker is tried")
        << withMarker(withCharacters(textField({4, 0}, 4, {{3, {130, 100, 60, 14}}}), {{3, u"\t"_s}}),
                      {180, 100, 10, 14})
        << std::optional(CaretMark::caretAt({190, 100, 0, 14}, field)) << true;
    QTest::newRow("empty field: the marker, then the field")
        << textField({0, 0}, 0, {}) << std::optional(CaretMark::fieldAt(field)) << true;
    // The caret is the selection's end, 3 + 4 = 7; the box of character 3 would reveal a use of
    // its start.
    QTest::newRow("a selection of four from 3: the caret at 7")
        << textField({3, 4}, 11, {{7, {170, 100, 8, 16}}, {3, {400, 100, 8, 16}}})
        << std::optional(CaretMark::caretAt({170, 100, 0, 16}, field)) << false;
    // A selection start from another application at the lowest 64-bit value: no caret, no overflow.
    QTest::newRow("a caret at the lowest index: the field")
        << textField({std::numeric_limits<qint64>::min(), 0}, 11, {{0, a}}) << std::optional(CaretMark::fieldAt(field))
        << true;
    // Both neighbours are refused, so the marker is asked for and then the field is left. An x of
    // 0 alone is no reason to refuse: with y 100 it is accepted further down.
    QTest::newRow("bounds at (0, 0) are no answer") << textField({1, 0}, 2, {{0, {0, 0, 8, 16}}, {1, {0, 0, 8, 16}}})
                                                    << std::optional(CaretMark::fieldAt(field)) << true;
    // Heights of 4 and, in the next row, 200 are refused, while 14 and 16 pass elsewhere in this
    // table.
    QTest::newRow("bounds 4 high are no answer") << textField({1, 0}, 2, {{0, {150, 100, 8, 4}}, {1, {158, 100, 8, 4}}})
                                                 << std::optional(CaretMark::fieldAt(field)) << true;
    QTest::newRow("bounds 200 high are no answer")
        << textField({1, 0}, 2, {{0, {150, 100, 8, 200}}, {1, {158, 100, 8, 200}}})
        << std::optional(CaretMark::fieldAt(field)) << true;
    QTest::newRow("bounds at x 0 but lower down count")
        << textField({1, 0}, 2, {{1, {0, 100, 8, 16}}}) << std::optional(CaretMark::caretAt({0, 100, 0, 16}, field))
        << false;
    // A field this wide, or 320 high as in the next row, is left out of the mark, but the caret
    // found in it still counts.
    QTest::newRow("a field 1600 wide: caret without field")
        << textField({5, 0}, 11, {{5, a}}, {0, 95, 1600, 26})
        << std::optional(CaretMark::caretAt({150, 100, 0, 16}, {})) << false;
    QTest::newRow("a field 320 high: caret without field")
        << textField({5, 0}, 11, {{5, a}}, {100, 0, 300, 320})
        << std::optional(CaretMark::caretAt({150, 100, 0, 16}, {})) << false;
    QTest::newRow("a field 1600 wide and no caret: nothing")
        << textField({0, 0}, 0, {}, {0, 95, 1600, 26}) << std::optional<CaretMark>() << true;
    // The field ends at x 100 + 300 = 400. The marker's right edge is 390 + 15 = 405 here and 404
    // in the next row, so the tolerance is at least 4 and less than 5.
    QTest::newRow("a marker 5 outside the field: the field")
        << withMarker(textField({0, 0}, 0, {}), {390, 100, 15, 16}) << std::optional(CaretMark::fieldAt(field)) << true;
    QTest::newRow("a marker 4 outside the field: the caret")
        << withMarker(textField({0, 0}, 0, {}), {390, 100, 14, 16})
        << std::optional(CaretMark::caretAt({404, 100, 0, 16}, field)) << true;
    // The 2000 × 2000 frame is not kept as a field, which leaves nothing to measure the marker
    // against.
    QTest::newRow("a marker without a field is not bounded")
        << withMarker(textField({0, 0}, 0, {}, {0, 0, 2000, 2000}), {1800, 1500, 10, 16})
        << std::optional(CaretMark::caretAt({1810, 1500, 0, 16}, {})) << true;
    QTest::newRow("a flat marker gets 17 high") << withMarker(textField({0, 0}, 0, {}), {150, 100, 10, 3})
                                                << std::optional(CaretMark::caretAt({160, 100, 0, 17}, field)) << true;
    QTest::newRow("a marker at (0, 0) is no answer")
        << withMarker(textField({0, 0}, 0, {}), {0, 0, 10, 16}) << std::optional(CaretMark::fieldAt(field)) << true;
    // The largest 64-bit value plus 1 has no 64-bit result, so the selection gives no caret, and
    // the box of character 0 must not be used in its place.
    QTest::newRow("a selection ending past the integers: nothing from it")
        << textField({std::numeric_limits<qint64>::max(), 1}, 11, {{0, a}}) << std::optional(CaretMark::fieldAt(field))
        << true;
}

void TestCaretLocator::mark()
{
    QFETCH(Script, script);
    QFETCH(std::optional<CaretMark>, expected);
    QFETCH(bool, markerAsked);
    FakeFocusedElement focus;
    FakeAccessibilityReader reader;
    const AccessibleElement element = FakeFocusedElement::element(u"/field"_s);
    focus.setFocused(targetPid, element);
    reader.script(element) = script;
    CaretLocator locator(focus, reader);

    // openPasses back at 0 means that each pass begun on the reader was ended, also in the rows
    // that find no caret. The application has a focused element of its own here, so the
    // system-wide one is not asked for.
    QCOMPARE(locator.mark(targetPid), expected);
    QCOMPARE(reader.calls.contains(u"marker"_s), markerAsked);
    QCOMPARE(reader.openPasses, 0);
    QCOMPARE(reader.calls.contains(u"systemWide"_s), false);
}

// focus holds nothing for targetPid, so both calls fall back to the reader's system-wide element.
// focusedElement() says so in systemWide, which lets a caller tell this case from the
// application's own focus.
void TestCaretLocator::systemWideFocusWhenTheApplicationHasNone()
{
    FakeFocusedElement focus;
    FakeAccessibilityReader reader;
    const AccessibleElement elsewhere = FakeFocusedElement::element(u"/elsewhere"_s, u":1.9"_s);
    reader.systemWide = elsewhere;
    reader.script(elsewhere) = textField({5, 0}, 11, {{5, {150, 100, 8, 16}}});
    CaretLocator locator(focus, reader);

    QCOMPARE(locator.mark(targetPid), std::optional(CaretMark::caretAt({150, 100, 0, 16}, field)));
    const std::optional<CaretLocator::Focus> found = locator.focusedElement(targetPid);
    QVERIFY(found && found->systemWide);
    QCOMPARE(found->element, elsewhere);
}

void TestCaretLocator::nothingFocusedAnywhere()
{
    FakeFocusedElement focus;
    FakeAccessibilityReader reader;
    CaretLocator locator(focus, reader);

    QCOMPARE(locator.mark(targetPid), std::optional<CaretMark>());
}

// Nothing is focused, yet an application is announced on its first mark(), and the second call for
// targetPid adds nothing. The list shows the number and order of announcements, which the set
// alone could not.
void TestCaretLocator::announcesOncePerApplication()
{
    FakeFocusedElement focus;
    FakeAccessibilityReader reader;
    CaretLocator locator(focus, reader);

    locator.mark(targetPid);
    locator.mark(targetPid);
    locator.mark(7);

    QCOMPARE(reader.announcements, (QList<qint32> {targetPid, 7}));
    QCOMPARE(locator.accessibilityAnnounced(), (QSet<qint32> {targetPid, 7}));
}

TAMSO_TEST_GUILESS_MAIN(TestCaretLocator)
#include "TestCaretLocator.moc"

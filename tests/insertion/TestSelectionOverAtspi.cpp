// The focused field and its selection, read from another application over AT-SPI:
// a live addition is held back while the same field holds a selection, and types
// over it in a field just entered. The stack allows access as a user does, by
// turning the desktop's accessibility bus on; a Qt application started after that
// publishes its fields without being told to.
#include "StartedTask.h"
#include "TargetApp.h"
#include "TestMain.h"
#include "X11InsertionStack.h"
#include "platform/linux/atspi/AtspiFocusedElement.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Drives a live target application and checks what the accessibility reader reports about its
// fields, then what a live addition does with that answer. initTestCase() builds the reader, the
// insertion stack on top of it and one shared target, in that order. The tests move the focus with
// focusedField(), set text and selection with prepare(), and compare the reader's view or the
// target's own state. The last test starts a second target with a different environment and leaves
// the shared one alone.
class TestSelectionOverAtspi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void selectionStates_data();
    void selectionStates();
    void fieldsAreToldApart();
    void additionAndSelection();
    void qtTargetStartedAfterAccessKeepsItsSelection();

private:
    // The focused element once it is `field`'s (the target names its fields).
    std::optional<AccessibleElement> focusedField(const QString& field);
    void prepare(const QString& field, const QString& text, int start, int length);

    // Declared before m_stack, so it is destroyed after the stack that was built on it.
    std::unique_ptr<AtspiFocusedElement> m_focus;
    std::unique_ptr<X11InsertionStack> m_stack;
    TargetApp m_target;
    // The element first seen for each field name. focusedField() fills it and later measures new
    // readings against it.
    QHash<QString, AccessibleElement> m_fields;
};

void TestSelectionOverAtspi::initTestCase()
{
    m_focus = std::make_unique<AtspiFocusedElement>();
    QVERIFY2(m_focus->isConnected(), "no accessibility bus: run inside scripts/test-env");
    m_stack = std::make_unique<X11InsertionStack>(*m_focus);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Forces Qt's accessibility on in this target whatever the desktop says; the last test removes
    // the variable again.
    environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
    QVERIFY(m_target.start(environment));
    m_target.request(u"activate"_s);
    // Focus requests come after this, because a field takes the keyboard focus once its window is
    // active.
    QVERIFY(m_target.waitForEvent([](const QJsonObject& e) { return e.value(u"active"_s).toBool(); }));
}

std::optional<AccessibleElement> TestSelectionOverAtspi::focusedField(const QString& field)
{
    m_target.request(u"focus"_s, {{u"field"_s, field}});
    // The other field may still be reported for a moment; the target tells them apart
    // by their text.
    std::optional<AccessibleElement> element;
    // A reading is accepted when it equals the element remembered for this field, or none is
    // remembered yet, and it equals no other field's element. After "line" is known, a first call
    // for "plain" keeps polling while the reader still answers with the line edit.
    TargetApp::waitUntil(
        [&] {
            element = m_focus->focusedElement(m_target.processId());
            return element && (!m_fields.contains(field) || *element == m_fields.value(field))
                   && std::none_of(m_fields.keyBegin(), m_fields.keyEnd(), [&](const QString& other) {
                          return other != field && *element == m_fields.value(other);
                      });
        },
        10s);
    if (element && !m_fields.contains(field)) {
        // Stored once and not replaced, so a later call for the same field must find an equal
        // element again.
        m_fields.insert(field, *element);
    }
    return element;
}

void TestSelectionOverAtspi::prepare(const QString& field, const QString& text, int start, int length)
{
    // The text goes in before the selection, whose start and length count in the new text: 0 and 5
    // in "hello world" cover "hello". A length of 0 leaves a bare caret.
    m_target.request(u"setText"_s, {{u"field"_s, field}, {u"text"_s, text}});
    m_target.request(u"select"_s, {{u"field"_s, field}, {u"start"_s, start}, {u"length"_s, length}});
}

void TestSelectionOverAtspi::selectionStates_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("length");
    QTest::addColumn<TextSelectionState>("state");

    QTest::newRow("line edit, selection") << u"line"_s << 5 << TextSelectionState::hasSelection;
    QTest::newRow("line edit, caret") << u"line"_s << 0 << TextSelectionState::noSelection;
    QTest::newRow("plain text, selection") << u"plain"_s << 3 << TextSelectionState::hasSelection;
    QTest::newRow("plain text, caret") << u"plain"_s << 0 << TextSelectionState::noSelection;
}

void TestSelectionOverAtspi::selectionStates()
{
    QFETCH(QString, field);
    QFETCH(int, length);
    QFETCH(TextSelectionState, state);

    const std::optional<AccessibleElement> element = focusedField(field);
    QVERIFY(element);
    prepare(field, u"hello world"_s, 0, length);
    // Polled, since the change is made in another process and read back over the bus.
    QTRY_COMPARE(m_focus->selectionState(*element), state);
}

void TestSelectionOverAtspi::fieldsAreToldApart()
{
    const std::optional<AccessibleElement> line = focusedField(u"line"_s);
    const std::optional<AccessibleElement> plain = focusedField(u"plain"_s);
    QVERIFY(line && plain);
    QVERIFY(!(*line == *plain));
    // Going back to the first field must give an element equal to the earlier one, so equality
    // holds across focus changes and not just between two reads in a row.
    QCOMPARE(focusedField(u"line"_s), line);
}

void TestSelectionOverAtspi::additionAndSelection()
{
    QVERIFY(focusedField(u"line"_s));
    // Both halves of the test use this one selection: the held-back addition must leave it in
    // place for the second to type over.
    prepare(u"line"_s, u"hello world"_s, 0, 5);
    QTRY_COMPARE(m_focus->selectionState(*m_focus->focusedElement(m_target.processId())),
                 TextSelectionState::hasSelection);

    // The same field: held back, nothing typed.
    const auto held = startTask(m_stack->service.insertLiveAddition(u"X"_s, m_target.processId(), false));
    QTRY_VERIFY(held->finished);
    QCOMPARE(held->value, std::optional(TextInsertionService::LiveAddition::heldBackForSelection));
    // Asked of the target itself, so a stray "X" would show even if the service reported that it
    // held back.
    QCOMPARE(m_target.request(u"state"_s).value(u"line"_s).toString(), u"hello world"_s);

    // A field just entered: its selection is typed over.
    const auto typed = startTask(m_stack->service.insertLiveAddition(u"howdy"_s, m_target.processId(), true));
    QTRY_VERIFY(typed->finished);
    QCOMPARE(typed->value, std::optional(TextInsertionService::LiveAddition::typed));
    // "howdy" replaces the selected "hello" and the rest of the line stays.
    QVERIFY(m_target.waitForText(u"line"_s, u"howdy world"_s));
}

void TestSelectionOverAtspi::qtTargetStartedAfterAccessKeepsItsSelection()
{
    QVERIFY(m_stack->trust.isProcessTrusted());
    // The desktop's own environment: nothing forces Qt's accessibility on.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed in case the environment running the tests sets it, which would hide whether the bus
    // setting alone is enough.
    environment.remove(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s);
    TargetApp target;
    QVERIFY(target.start(environment));
    target.request(u"activate"_s);
    QVERIFY(target.waitForEvent([](const QJsonObject& e) { return e.value(u"active"_s).toBool(); }));
    // focusedField() does not fit here: it talks to m_target and compares with elements of that
    // process.
    target.request(u"focus"_s, {{u"field"_s, u"line"_s}});
    target.request(u"setText"_s, {{u"field"_s, u"line"_s}, {u"text"_s, u"hello world"_s}});
    target.request(u"select"_s, {{u"field"_s, u"line"_s}, {u"start"_s, 0}, {u"length"_s, 5}});
    // The first call guards the dereference in the second, as no focused element may be published
    // yet.
    QTRY_VERIFY_WITH_TIMEOUT(m_focus->focusedElement(target.processId())
                                 && m_focus->selectionState(*m_focus->focusedElement(target.processId()))
                                        == TextSelectionState::hasSelection,
                             10000);

    const auto held = startTask(m_stack->service.insertLiveAddition(u"X"_s, target.processId(), false));
    QTRY_VERIFY(held->finished);
    QCOMPARE(held->value, std::optional(TextInsertionService::LiveAddition::heldBackForSelection));
    QCOMPARE(target.request(u"state"_s).value(u"line"_s).toString(), u"hello world"_s);
}

TAMSO_TEST_GUI_MAIN(TestSelectionOverAtspi)
#include "TestSelectionOverAtspi.moc"

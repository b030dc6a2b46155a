// The caret of another application's field, found over the desktop's real
// accessibility bus: a Qt line edit and plain-text edit in the helper app, the
// field's focus known from AT-SPI's focus events, a stopped application costing
// one time-out at most, and an application whose accessibility is off giving
// nothing, as users meet it until they turn the desktop's accessibility on.
#include "TargetApp.h"
#include "TestMain.h"
#include "overlay/CaretLocator.h"
#include "platform/linux/atspi/AtspiAccessibilityReader.h"
#include "platform/linux/atspi/AtspiFocusedElement.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QJsonObject>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QRect rectOf(const QJsonObject& object)
{
    return QRect(object.value(u"x"_s).toInt(), object.value(u"y"_s).toInt(), object.value(u"width"_s).toInt(),
                 object.value(u"height"_s).toInt());
}

// The desktop's accessibility switch (org.a11y.Status IsEnabled).
QDBusMessage statusCall(const QString& method)
{
    return QDBusMessage::createMethodCall(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.freedesktop.DBus.Properties"_s,
                                          method);
}

std::optional<bool> accessibilityEnabled()
{
    QDBusMessage get = statusCall(u"Get"_s);
    get << u"org.a11y.Status"_s << u"IsEnabled"_s;
    const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(get);
    return reply.isValid() ? std::optional(reply.value().variant().toBool()) : std::nullopt;
}

bool setAccessibilityEnabled(bool enabled)
{
    QDBusMessage set = statusCall(u"Set"_s);
    set << u"org.a11y.Status"_s << u"IsEnabled"_s << QVariant::fromValue(QDBusVariant(enabled));
    return QDBusConnection::sessionBus().call(set).type() == QDBusMessage::ReplyMessage;
}

} // namespace

class TestCaretLocatorOverAtspi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lineEdit_data();
    void lineEdit();
    void afterLineBreakFromTheFocusEvent();
    void stoppedApplicationCostsOneTimeOut();
    void accessibilityOffHidesTheField();

private:
    // Qt's line and text edits give their readers character boxes that leave out
    // the field's frame and text margin: a few pixels left of and above the cursor drawn.
    static constexpr double maxQtOffset = 5;

    void focusField(const QString& field);
    QRect cursorAt(const QString& field, int position);
    std::optional<CaretMark> markAt(const QString& field, int position);
    // The locator's answer once it is a caret within `tolerance` of `near`, or the last answer.
    std::optional<CaretMark> caretNear(qint32 processId, QPointF near, double tolerance);

    std::unique_ptr<AtspiFocusedElement> m_focus;
    std::unique_ptr<AtspiAccessibilityReader> m_reader;
    std::unique_ptr<CaretLocator> m_locator;
    TargetApp m_target;
};

void TestCaretLocatorOverAtspi::initTestCase()
{
    m_focus = std::make_unique<AtspiFocusedElement>();
    QVERIFY2(m_focus->isConnected(), "no accessibility bus: run inside scripts/test-env");
    m_reader = std::make_unique<AtspiAccessibilityReader>(*m_focus);
    m_locator = std::make_unique<CaretLocator>(*m_focus, *m_reader);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
    QVERIFY(m_target.start(environment));
    m_target.request(u"activate"_s);
    QVERIFY(m_target.waitForEvent([](const QJsonObject& e) { return e.value(u"active"_s).toBool(); }));
}

void TestCaretLocatorOverAtspi::focusField(const QString& field)
{
    m_target.request(u"focus"_s, {{u"field"_s, field}});
    QVERIFY(
        TargetApp::waitUntil([&] { return m_target.request(u"state"_s).value(u"focus"_s).toString() == field; }, 10s));
}

std::optional<CaretMark> TestCaretLocatorOverAtspi::caretNear(qint32 processId, QPointF near, double tolerance)
{
    std::optional<CaretMark> mark;
    TargetApp::waitUntil(
        [&] {
            mark = m_locator->mark(processId);
            return mark && mark->kind == CaretMark::Kind::caret && std::abs(mark->rect.x() - near.x()) <= tolerance
                   && std::abs(mark->rect.y() - near.y()) <= tolerance;
        },
        10s);
    return mark;
}

QRect TestCaretLocatorOverAtspi::cursorAt(const QString& field, int position)
{
    m_target.request(u"cursor"_s, {{u"field"_s, field}, {u"position"_s, position}});
    return rectOf(m_target.request(u"geometry"_s, {{u"field"_s, field}}).value(u"cursor"_s).toObject());
}

std::optional<CaretMark> TestCaretLocatorOverAtspi::markAt(const QString& field, int position)
{
    const QRect cursor = cursorAt(field, position);
    // Once the caret has moved there (the application tells its readers a moment later).
    return caretNear(m_target.processId(), QPointF(cursor.x() + cursor.width() / 2.0, cursor.y()), maxQtOffset);
}

void TestCaretLocatorOverAtspi::lineEdit_data()
{
    QTest::addColumn<int>("position");

    QTest::newRow("mid-text: the left edge of the next character") << 5;
    QTest::newRow("at the end: the right edge of \"d\"") << 11;
}

void TestCaretLocatorOverAtspi::lineEdit()
{
    QFETCH(int, position);
    focusField(u"line"_s);
    m_target.request(u"setText"_s, {{u"field"_s, u"line"_s}, {u"text"_s, u"hello world"_s}});
    const QRect frame = rectOf(m_target.request(u"geometry"_s, {{u"field"_s, u"line"_s}}).value(u"frame"_s).toObject());
    const std::optional<CaretMark> start = markAt(u"line"_s, 0);
    const QRect startCursor = cursorAt(u"line"_s, 0);
    const std::optional<CaretMark> mark = markAt(u"line"_s, position);
    const QRect cursor = cursorAt(u"line"_s, position);
    QVERIFY(start && mark);

    QCOMPARE(mark->kind, CaretMark::Kind::caret);
    // Where the line edit draws its cursor, to the pixel, relative to the text's start...
    const double moved = mark->rect.x() - start->rect.x();
    const double cursorMoved = cursor.center().x() - startCursor.center().x();
    QVERIFY2(std::abs(moved - cursorMoved) <= 1,
             qPrintable(u"caret moved %1, cursor %2"_s.arg(moved).arg(cursorMoved)));
    QVERIFY(moved > 0);
    // ...and on screen, as near as the field's character boxes allow.
    QVERIFY(std::abs(mark->rect.x() - cursor.center().x()) <= maxQtOffset);
    QVERIFY(mark->rect.y() >= frame.top() && mark->rect.bottom() <= frame.bottom() + 1);
    QVERIFY(mark->field);
    QVERIFY2(std::abs(mark->field->x() - frame.x()) <= 1 && std::abs(mark->field->y() - frame.y()) <= 1
                 && std::abs(mark->field->width() - frame.width()) <= 1
                 && std::abs(mark->field->height() - frame.height()) <= 1,
             qPrintable(u"field (%1, %2, %3, %4)"_s.arg(mark->field->x())
                            .arg(mark->field->y())
                            .arg(mark->field->width())
                            .arg(mark->field->height())));
}

void TestCaretLocatorOverAtspi::afterLineBreakFromTheFocusEvent()
{
    focusField(u"line"_s);
    QVERIFY(m_locator->mark(m_target.processId()));
    // A line break inside the paragraph: Qt places the field's second paragraph
    // on the first line for its readers, a line separator it places right.
    m_target.request(u"setText"_s, {{u"field"_s, u"plain"_s}, {u"text"_s, u"a\u2028b"_s}});
    const int gains = m_focus->focusGains();
    focusField(u"plain"_s);
    QTRY_VERIFY(m_focus->focusGains() > gains);
    const int walks = m_focus->walks();

    const std::optional<CaretMark> firstLine = markAt(u"plain"_s, 0);
    const QRect firstCursor = cursorAt(u"plain"_s, 0);
    const std::optional<CaretMark> secondLine = markAt(u"plain"_s, 2);
    const QRect secondCursor = cursorAt(u"plain"_s, 2);
    QVERIFY(firstLine && secondLine);

    QVERIFY(secondCursor.y() > firstCursor.y());
    const double down = secondLine->rect.y() - firstLine->rect.y();
    QVERIFY2(std::abs(down - (secondCursor.y() - firstCursor.y())) <= 1,
             qPrintable(u"caret down %1, cursor down %2"_s.arg(down).arg(secondCursor.y() - firstCursor.y())));
    QVERIFY(std::abs(secondLine->rect.x() - firstLine->rect.x()) <= 1);
    QCOMPARE(m_focus->walks(), walks);
}

void TestCaretLocatorOverAtspi::stoppedApplicationCostsOneTimeOut()
{
    focusField(u"line"_s);
    QVERIFY(m_locator->mark(m_target.processId()));
    const AtspiStallGuard& guard = m_focus->stallGuard();
    const int stalls = guard.stalls();

    QCOMPARE(::kill(m_target.processId(), SIGSTOP), 0);
    const std::optional<CaretMark> mark = m_locator->mark(m_target.processId());
    const int calls = guard.calls();
    QCOMPARE(::kill(m_target.processId(), SIGCONT), 0);

    QCOMPARE(mark, std::optional<CaretMark>());
    QCOMPARE(guard.stalls(), stalls + 1);
    QCOMPARE(calls, guard.lastStallCall());
    // A new look asks again, and the application answers once it runs.
    QVERIFY(TargetApp::waitUntil([&] { return m_locator->mark(m_target.processId()).has_value(); }, 10s));
}

void TestCaretLocatorOverAtspi::accessibilityOffHidesTheField()
{
    // No other application's field holds the focus.
    m_target.stop();
    const std::optional<bool> wasEnabled = accessibilityEnabled();
    QVERIFY(wasEnabled);
    QVERIFY(setAccessibilityEnabled(false));
    // The desktop's own environment: nothing forces Qt's accessibility on.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s);
    TargetApp target;
    const bool started = target.start(environment);
    if (started) {
        target.request(u"activate"_s);
        target.request(u"focus"_s, {{u"field"_s, u"line"_s}});
        target.request(u"setText"_s, {{u"field"_s, u"line"_s}, {u"text"_s, u"hello world"_s}});
        TargetApp::waitUntil([&] { return target.request(u"state"_s).value(u"focus"_s).toString() == u"line"_s; }, 10s);
    }
    const std::optional<CaretMark> mark = started ? m_locator->mark(target.processId()) : std::nullopt;
    const std::optional<CaretLocator::Focus> focus =
        started ? m_locator->focusedElement(target.processId()) : std::nullopt;
    setAccessibilityEnabled(*wasEnabled);

    QVERIFY(started);
    QCOMPARE(mark, std::optional<CaretMark>());
    QVERIFY(!focus);
}

TAMSO_TEST_MAIN(TestCaretLocatorOverAtspi)
#include "TestCaretLocatorOverAtspi.moc"

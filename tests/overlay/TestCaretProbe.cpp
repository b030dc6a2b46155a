// The caret probe's report each second, from scripted accessibility answers:
// what it writes with no target, without access, with the desktop's focus only,
// and on a healthy second; and that without being started it writes nothing.
#include "FileTesting.h"
#include "TestMain.h"
#include "insertion/InsertionProbe.h"
#include "insertion/ProbeLog.h"
#include "insertion/TargetApplicationTracker.h"
#include "overlay/CaretLocator.h"
#include "overlay/CaretProbe.h"
#include "platform/fake/FakeAccessibilityReader.h"
#include "platform/fake/FakeFocusedElement.h"
#include "platform/fake/FakeWindowSystem.h"
#include "platform/fake/VirtualClock.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Each case builds its own fixture, in which a virtual clock, a fake window system and a scripted
// accessibility reader feed a real tracker, locator and probe. Starting the probe writes one line
// at once and then a report for each second the clock is advanced, so no case waits in real time.
// The cases read the log file back and compare it whole, line by line and in order. What a report
// says depends on the application in front, the element focused and the answers scripted for it,
// which must be set before the clock moves.
constexpr qint32 editorPid = 42;

// Member order matters: the probe holds references to the clock, log, locator and reader, so these
// are declared before it and outlive it. Its callbacks capture this, so a fixture must stay where
// it was built.
struct ProbeFixture
{
    // The editor is registered but not brought forward, which is why a case with an empty setup
    // reports target=nil.
    ProbeFixture() { windows.addApplication({editorPid, 0x42, u"Editor"_s}); }

    void bringEditorForward() { windows.bringToFront(editorPid, false); }
    // Scripts a field holding 11 characters with the caret at the given offset. The script is
    // returned by reference so that a case can spoil single answers afterwards.
    FakeAccessibilityReader::Script& healthyField(const AccessibleElement& element, qint64 caret = 5)
    {
        FakeAccessibilityReader::Script& script = reader.script(element);
        script.setFrame({100, 95, 300, 26});
        script.role = {u"text"_s};
        // A selection of length 0 is a bare caret.
        script.selection = {TextRange {caret, 0}};
        script.count = {11};
        // Boxes keyed by character offset. With the caret at 5, fwd is the box of character 5 (x
        // 150) and back that of character 4 (x 142), and the caret resolves to the left edge of
        // fwd with width 0. With the caret at 0, fwd is at x 102 and there is no character before
        // it.
        script.bounds = {{4, {142, 100, 8, 16}}, {5, {150, 100, 8, 16}}, {0, {102, 100, 8, 16}}};
        return script;
    }
    QStringList lines() const
    {
        QStringList all = QString::fromUtf8(fileBytes(log.filePath())).split(u'\n');
        // A log ending in a line feed splits into one extra empty string, which would upset the
        // line counts.
        if (!all.isEmpty() && all.last().isEmpty())
            all.removeLast();
        return all;
    }

    QTemporaryDir folder;
    VirtualClock clock;
    FakeWindowSystem windows {clock};
    TargetApplicationTracker tracker {windows};
    FakeFocusedElement focus;
    FakeAccessibilityReader reader;
    CaretLocator locator {focus, reader};
    InsertionProbe insertionProbe;
    ProbeLog log {folder.filePath(u"Tamso Rorev/caret-probe.log"_s)};
    // Read through the callback, so a case can change it after the probe is built.
    bool trusted = true;
    CaretProbe probe {{
        .probe = insertionProbe,
        .log = log,
        .locator = locator,
        .reader = reader,
        .targetProcessId = [this] { return tracker.currentTargetProcessID(); },
        .windows = windows,
        .trusted = [this] { return trusted; },
        .scheduler = clock,
    }};
    const AccessibleElement field = FakeFocusedElement::element(u"/field"_s);
};

using Setup = std::function<void(ProbeFixture&)>;

} // namespace

// QFETCH and addColumn need the type known to Qt's meta-type system, and the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Setup)

class TestCaretProbe : public QObject
{
    Q_OBJECT

private slots:
    void notStartedWritesNothing();
    void startLine();
    void reports_data();
    void reports();
    void reportsEverySecond();
};

void TestCaretProbe::notStartedWritesNothing()
{
    ProbeFixture f;
    f.clock.advance(5s);
    QVERIFY(!QFile::exists(f.log.filePath()));
    QVERIFY(!QFileInfo::exists(f.folder.filePath(u"Tamso Rorev"_s)));
    // Nothing is scheduled either, so an unstarted probe costs no wake-ups.
    QCOMPARE(f.clock.pendingCount(), 0);
    QVERIFY(!f.insertionProbe.isEnabled());
}

void TestCaretProbe::startLine()
{
    ProbeFixture f;
    f.trusted = false;
    f.probe.start();
    QVERIFY(f.insertionProbe.isEnabled());
    // The clock is not advanced here: the line is written by start() itself.
    QCOMPARE(f.lines(), QStringList {u"PROBE started trusted=false log="_s + f.log.filePath()});
}

// Each row pairs a setup with the report's lines in order, leaving out the start line.
void TestCaretProbe::reports_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("report");

    QTest::newRow("no target") << Setup([](ProbeFixture&) {}) << QStringList {u"PROBE trusted=true target=nil"_s};
    QTest::newRow("untrusted, nothing focused") << Setup([](ProbeFixture& f) {
        f.trusted = false;
        f.bringEditorForward();
    }) << QStringList {u"PROBE trusted=false app=Editor focusedElement=nil (app AND system-wide)"_s};
    QTest::newRow("a healthy second: three lines")
        << Setup([](ProbeFixture& f) {
               f.bringEditorForward();
               f.focus.setFocused(editorPid, f.field);
               f.healthyField(f.field);
           })
        << QStringList {
               u"PROBE   loc=5 fwd=(150.0, 100.0, 8.0, 16.0) back=(142.0, 100.0, 8.0, 16.0)"_s,
               u"PROBE   selectedTextMarkerRange=FAILED(-25205)"_s,
               u"PROBE app=Editor loc=5 field=(100.0, 95.0)/(300.0, 26.0) resolved=caret((150.0, 100.0, 0.0, 16.0) field=(100.0, 95.0, 300.0, 26.0))"_s,
           };
    // Only the system-wide answer is set, so the report gains a first line and is otherwise that
    // of the healthy second.
    QTest::newRow("the desktop's focus only: said first")
        << Setup([](ProbeFixture& f) {
               f.bringEditorForward();
               f.reader.systemWide = f.field;
               f.healthyField(f.field);
           })
        << QStringList {
               u"PROBE   focusedElement came from the SYSTEM-WIDE query"_s,
               u"PROBE   loc=5 fwd=(150.0, 100.0, 8.0, 16.0) back=(142.0, 100.0, 8.0, 16.0)"_s,
               u"PROBE   selectedTextMarkerRange=FAILED(-25205)"_s,
               u"PROBE app=Editor loc=5 field=(100.0, 95.0)/(300.0, 26.0) resolved=caret((150.0, 100.0, 0.0, 16.0) field=(100.0, 95.0, 300.0, 26.0))"_s,
           };
    QTest::newRow("caret at 0: back=nil")
        << Setup([](ProbeFixture& f) {
               f.bringEditorForward();
               f.focus.setFocused(editorPid, f.field);
               f.healthyField(f.field, 0);
           })
        << QStringList {
               u"PROBE   loc=0 fwd=(102.0, 100.0, 8.0, 16.0) back=nil"_s,
               u"PROBE   selectedTextMarkerRange=FAILED(-25205)"_s,
               u"PROBE app=Editor loc=0 field=(100.0, 95.0)/(300.0, 26.0) resolved=caret((102.0, 100.0, 0.0, 16.0) field=(100.0, 95.0, 300.0, 26.0))"_s,
           };
    QTest::newRow("no selection: one line, role shown") << Setup([](ProbeFixture& f) {
        f.bringEditorForward();
        f.focus.setFocused(editorPid, f.field);
        f.reader.script(f.field).role = {u"push button"_s};
    }) << QStringList {u"PROBE app=Editor role=push button selectedTextRange=FAILED"_s};
    // Zero rectangles count as successful reads and are printed as such, yet neither the marker's
    // nor the frame's gives a mark: resolved=nil.
    QTest::newRow("marker bounds") << Setup([](ProbeFixture& f) {
        f.bringEditorForward();
        f.focus.setFocused(editorPid, f.field);
        FakeAccessibilityReader::Script& s = f.healthyField(f.field);
        s.bounds.clear();
        s.marker = {TextMarkerRange {}};
        s.markerBounds = {QRectF(0, 0, 0, 0)};
        s.setFrame({0, 0, 0, 0});
    })
                                   << QStringList {
                                          u"PROBE   loc=5 fwd=nil back=nil"_s,
                                          u"PROBE   markerBounds=(0.0, 0.0, 0.0, 0.0)"_s,
                                          u"PROBE app=Editor loc=5 field=(0.0, 0.0)/(0.0, 0.0) resolved=nil"_s,
                                      };
    QTest::newRow("a marker range without bounds")
        << Setup([](ProbeFixture& f) {
               f.bringEditorForward();
               f.focus.setFocused(editorPid, f.field);
               FakeAccessibilityReader::Script& s = f.healthyField(f.field);
               s.marker = {TextMarkerRange {}};
               s.markerBounds = AccessibilityRead<QRectF>::failed(AccessibilityError::noValue);
           })
        << QStringList {
               u"PROBE   loc=5 fwd=(150.0, 100.0, 8.0, 16.0) back=(142.0, 100.0, 8.0, 16.0)"_s,
               u"PROBE   markerRange=ok boundsForMarkerRange=FAILED(-25212)"_s,
               u"PROBE app=Editor loc=5 field=(100.0, 95.0)/(300.0, 26.0) resolved=caret((150.0, 100.0, 0.0, 16.0) field=(100.0, 95.0, 300.0, 26.0))"_s,
           };
    // A read can fail with the code for success, 0. It is still reported as FAILED, and without
    // character boxes the result falls back to the field's frame.
    QTest::newRow("a marker read without a value, a field only")
        << Setup([](ProbeFixture& f) {
               f.bringEditorForward();
               f.focus.setFocused(editorPid, f.field);
               FakeAccessibilityReader::Script& s = f.healthyField(f.field);
               s.bounds.clear();
               s.marker = AccessibilityRead<TextMarkerRange>::failed(AccessibilityError::success);
           })
        << QStringList {
               u"PROBE   loc=5 fwd=nil back=nil"_s,
               u"PROBE   selectedTextMarkerRange=FAILED(0)"_s,
               u"PROBE app=Editor loc=5 field=(100.0, 95.0)/(300.0, 26.0) resolved=field((100.0, 95.0, 300.0, 26.0))"_s,
           };
    // The line feed must come out as a backslash and an n, or the name could forge a report line.
    QTest::newRow("a name that would start a line of its own")
        << Setup([](ProbeFixture& f) {
               f.windows.addApplication({editorPid, 0x42, u"Evil\nPROBE trusted=true target=nil"_s});
               f.bringEditorForward();
           })
        << QStringList {
               u"PROBE trusted=true app=Evil\\nPROBE trusted=true target=nil focusedElement=nil (app AND system-wide)"_s};
}

void TestCaretProbe::reports()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, report);
    ProbeFixture f;
    // Setup runs before start(), so the first report already sees the scripted state.
    setup(f);
    f.probe.start();
    f.clock.advance(1s);

    // One second gives exactly one report; mid(1) drops the start line.
    QCOMPARE(f.lines().mid(1), report);
    QCOMPARE(f.reader.openPasses, 0);
}

void TestCaretProbe::reportsEverySecond()
{
    ProbeFixture f;
    f.probe.start();
    f.clock.advance(999ms);
    // At 999 ms only the start line exists: the first report waits a full second.
    QCOMPARE(f.lines().size(), 1);
    f.clock.advance(2001ms);
    // 999 ms and 2001 ms make 3 s, so reports fall at 1, 2 and 3 s, even when one advance covers
    // several.
    QCOMPARE(f.lines().mid(1), QStringList(3, u"PROBE trusted=true target=nil"_s));
}

TAMSO_TEST_GUILESS_MAIN(TestCaretProbe)
#include "TestCaretProbe.moc"

// The one-shot paste into another application under Xvfb: the target receives the
// text by Ctrl+V, also when it reads late after a clipboard manager has read it at
// once, and the user's clipboard, in all its formats, is back afterwards unless the
// user copied something meanwhile.
#include "TargetApp.h"
#include "TestMain.h"
#include "X11InsertionStack.h"
#include "insertion/TextInsertionError.h"
#include "platform/fake/FakeFocusedElement.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestPasteOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clipboardAfterPaste_data();
    void clipboardAfterPaste();

private:
    FakeFocusedElement m_focus; // the paste never asks for it
    std::unique_ptr<X11InsertionStack> m_stack;
    TargetApp m_target;
    // A clipboard manager's stand-in, for the rows that have one.
    std::unique_ptr<TargetApp> m_manager;
};

void TestPasteOnX11::initTestCase()
{
    m_stack = std::make_unique<X11InsertionStack>(m_focus);
    QVERIFY2(m_stack->trust.isProcessTrusted(), "no X display with XTEST: run inside scripts/test-env");
    QVERIFY(m_target.start());
    m_target.request(u"activate"_s);
    QVERIFY(m_target.waitForEvent([](const QJsonObject& e) { return e.value(u"active"_s).toBool(); }));
    // Active is not yet reading keys: a freshly started target can be slow over its
    // first ones, and a paste has to be read while the clipboard still holds it.
    // Once it has reported a key (F12, which types nothing), it reads them.
    m_target.request(u"focus"_s, {{u"field"_s, u"line"_s}});
    QVERIFY(QCoro::waitFor(m_stack->keys.postChord({111, 0}, {})));
    QVERIFY(m_target.waitForEvent([](const QJsonObject& e) { return e.value(u"event"_s) == u"mark"_s; }));
}

void TestPasteOnX11::clipboardAfterPaste_data()
{
    QTest::addColumn<QJsonObject>("before"); // what the target copied first
    QTest::addColumn<QString>("copiedOnReceipt"); // what the target copies the moment the text arrives
    QTest::addColumn<QJsonObject>("after");
    QTest::addColumn<int>("busyMs"); // how long the target is too busy to read the paste shortcut
    QTest::addColumn<bool>("manager"); // a clipboard manager reads every new clipboard at once

    const QJsonObject old {{u"text/plain"_s, u"old"_s}, {u"application/x-tamso-test"_s, u"custom bytes"_s}};
    QTest::newRow("both formats come back") << old << QString() << old << 0 << false;
    QTest::newRow("the user's copy stays")
        << old << u"mine"_s << QJsonObject {{u"text/plain"_s, u"mine"_s}} << 0 << false;
    QTest::newRow("empty stays empty") << QJsonObject() << QString() << QJsonObject() << 0 << false;
    QTest::newRow("a busy target still pastes the text") << old << QString() << old << 800 << false;
    QTest::newRow("a clipboard manager reads first, the busy target later") << old << QString() << old << 800 << true;
}

void TestPasteOnX11::clipboardAfterPaste()
{
    QFETCH(QJsonObject, before);
    QFETCH(QString, copiedOnReceipt);
    QFETCH(QJsonObject, after);
    QFETCH(int, busyMs);
    QFETCH(bool, manager);

    if (manager && !m_manager) {
        m_manager = std::make_unique<TargetApp>();
        QVERIFY(m_manager->start());
        m_manager->request(u"readEveryClipboard"_s);
    }

    m_target.request(u"setText"_s, {{u"field"_s, u"line"_s}, {u"text"_s, QString()}});
    m_target.request(u"focus"_s, {{u"field"_s, u"line"_s}});
    m_target.request(u"copy"_s, {{u"formats"_s, before}});
    if (!copiedOnReceipt.isEmpty()) {
        m_target.request(u"copyOnReceipt"_s, {{u"text"_s, copiedOnReceipt}});
    }
    // Our view of the clipboard follows the target's copy once Qt has heard of it.
    QTRY_COMPARE(m_stack->clipboard.text(), before.value(u"text/plain"_s).toString());

    if (busyMs > 0) {
        m_target.request(u"busyOnPaste"_s, {{u"ms"_s, busyMs}});
    }
    const qsizetype managerReadsBefore = m_manager ? m_manager->events().size() : 0;
    QCoro::waitFor(m_stack->service.insert(u"new"_s, m_target.processId()));
    if (manager) {
        // The manager did read our text, before the target did.
        const QList<QJsonObject> events = m_manager->events().mid(managerReadsBefore);
        QVERIFY(std::any_of(events.cbegin(), events.cend(), [](const QJsonObject& e) {
            return e.value(u"event"_s) == u"clipboardRead"_s && e.value(u"text"_s) == u"new"_s;
        }));
    }
    QVERIFY(!m_stack->service.isKeyboardPasteInFlight());
    // The target tells of its text on its next turn, after the paste has ended here.
    QVERIFY(m_target.waitForText(u"line"_s, u"new"_s));

    // The target reads the clipboard as any application would.
    QJsonObject formats;
    QVERIFY(TargetApp::waitUntil(
        [&] {
            formats = m_target.request(u"clipboard"_s).value(u"formats"_s).toObject();
            // Qt lists text also as "text/plain;charset=utf-8" and the like; compare ours.
            for (auto it = formats.begin(); it != formats.end();) {
                it = after.contains(it.key()) ? it + 1 : formats.erase(it);
            }
            return formats == after;
        },
        5s));
    QCOMPARE(formats, after);
}

TAMSO_TEST_GUI_MAIN(TestPasteOnX11)
#include "TestPasteOnX11.moc"

// Dictated text going into a terminal, xterm running `cat -v` on a desktop of its
// own with openbox, as a user runs it: control characters from the transcript never
// arrive as keys (a carriage return would run the line, Ctrl+C would end the
// program), and the one-shot paste arrives through xterm's own paste shortcut.
#include "PrivateDesktopTest.h"
#include "StartedTask.h"
#include "TargetApp.h"
#include "X11InsertionStack.h"
#include "platform/fake/FakeFocusedElement.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestTerminalOnX11 : public QObject
{
    Q_OBJECT

public:
    explicit TestTerminalOnX11(PrivateDesktop& desktop)
        : m_desktop(desktop)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void controlCharactersAreNotTyped();
    void pasteArrives();

private:
    // What cat has written since the last call, once it ends in a line feed.
    QByteArray nextLines();

    PrivateDesktop& m_desktop;
    QTemporaryDir m_folder;
    FakeFocusedElement m_focus; // xterm publishes no accessibility tree
    std::unique_ptr<X11InsertionStack> m_stack;
    QProcess m_terminal;
    qsizetype m_read = 0;
};

void TestTerminalOnX11::initTestCase()
{
    QVERIFY(m_desktop.startWindowManager());
    m_stack = std::make_unique<X11InsertionStack>(m_focus);
    QVERIFY(m_stack->trust.isProcessTrusted());

    // Canonical mode, as in a shell: cat sees a line once Return is pressed.
    m_terminal.setProgram(u"xterm"_s);
    m_terminal.setArguments({u"-e"_s, u"sh"_s, u"-c"_s, u"touch ready; exec cat -v > output"_s});
    m_terminal.setWorkingDirectory(m_folder.path());
    m_terminal.start();
    QVERIFY2(m_terminal.waitForStarted(), "xterm is missing: run scripts/setup");
    QVERIFY(TargetApp::waitUntil([&] { return QFile::exists(m_folder.filePath(u"ready"_s)); }, 20s));
    // The user is in the terminal when dictating into it: openbox focuses the new window.
    const qint32 terminal = qint32(m_terminal.processId());
    QVERIFY(TargetApp::waitUntil(
        [&] {
            const std::optional<RunningApplication> front = m_stack->windows.frontmostApplication();
            return front && front->processId == terminal;
        },
        20s));
    QCOMPARE(m_stack->windows.frontmostApplication()->localizedName, u"XTerm"_s);
}

void TestTerminalOnX11::cleanupTestCase()
{
    m_terminal.kill();
    m_terminal.waitForFinished();
}

QByteArray TestTerminalOnX11::nextLines()
{
    QByteArray output;
    TargetApp::waitUntil(
        [&] {
            QFile file(m_folder.filePath(u"output"_s));
            output = file.open(QIODevice::ReadOnly) ? file.readAll().mid(m_read) : QByteArray();
            return output.endsWith('\n') || m_terminal.state() == QProcess::NotRunning;
        },
        20s);
    m_read += output.size();
    return output;
}

void TestTerminalOnX11::controlCharactersAreNotTyped()
{
    const qint32 terminal = qint32(m_terminal.processId());
    for (const QString& addition : {u"a\rb\x03"
                                    u"c\td"_s,
                                    u"\n"_s}) {
        const auto typed = startTask(m_stack->service.insertLiveAddition(addition, terminal, true));
        QVERIFY(TargetApp::waitUntil([&] { return typed->finished; }, 20s));
        QVERIFY(!typed->error);
        QCOMPARE(typed->value, std::optional(TextInsertionService::LiveAddition::typed));
    }
    QCOMPARE(nextLines(), "abc\td\n"_ba);
    QCOMPARE(m_terminal.state(), QProcess::Running);
}

void TestTerminalOnX11::pasteArrives()
{
    const qint32 terminal = qint32(m_terminal.processId());
    const auto pasted = startTask(m_stack->service.insert(u"pasted\x03 words\n"_s, terminal));
    QVERIFY(TargetApp::waitUntil([&] { return pasted->finished; }, 20s));
    QVERIFY(!pasted->error);
    QCOMPARE(nextLines(), "pasted words\n"_ba);
    QCOMPARE(m_terminal.state(), QProcess::Running);
}

// The test's own windows and clipboard live on the private desktop too.
int main(int argc, char** argv)
{
    return execOnPrivateDesktop<TestTerminalOnX11>(argc, argv);
}

#include "TestTerminalOnX11.moc"

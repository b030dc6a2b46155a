// A window for the X11 tests of global shortcuts: another application, as the user's
// would be, that reports on standard output every key and mouse button event it gets.
//
// Prints "ready <x> <y> <width> <height>" (its global geometry) once it is shown and has
// the keyboard focus, then one line per event: "key-press <X key code>",
// "key-release <X key code>", "button-press <X button>", "button-release <X button>".
// Ends when its standard input closes, so it never outlives the test that started it.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTextStream>
#include <QWidget>

#include <bit>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void say(const QString& line)
{
    QTextStream(stdout) << line << Qt::endl;
}

// Qt names buttons by bits: left, right, middle, then the extra buttons, which X numbers
// from 8 on (4 to 7 are the wheels).
int xButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 3;
    case Qt::MiddleButton:
        return 2;
    default:
        return std::countr_zero(uint(button)) + 5;
    }
}

class Reporter final : public QWidget
{
public:
    Reporter()
    {
        setWindowTitle(u"Tamso key event reporter"_s);
        setFocusPolicy(Qt::StrongFocus);
        resize(300, 200);
    }

protected:
    void focusInEvent(QFocusEvent*) override
    {
        if (!m_ready) {
            m_ready = true;
            const QRect frame(mapToGlobal(QPoint(0, 0)), size());
            say(u"ready %1 %2 %3 %4"_s.arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
        }
    }
    // Qt's native scan code under X is the X key code.
    void keyPressEvent(QKeyEvent* event) override { say(u"key-press %1"_s.arg(event->nativeScanCode())); }
    void keyReleaseEvent(QKeyEvent* event) override { say(u"key-release %1"_s.arg(event->nativeScanCode())); }
    void mousePressEvent(QMouseEvent* event) override { say(u"button-press %1"_s.arg(xButton(event->button()))); }
    void mouseReleaseEvent(QMouseEvent* event) override { say(u"button-release %1"_s.arg(xButton(event->button()))); }

private:
    bool m_ready = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Reporter window;
    window.show();
    window.activateWindow();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            app.quit();
        }
    });
    return app.exec();
}

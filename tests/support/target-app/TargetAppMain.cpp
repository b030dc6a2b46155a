// A stand-in for the application the user dictates into, run in its own process by
// the X11 and AT-SPI tests. One window with a line edit and a plain-text edit.
//
// It speaks one JSON object per line. On stdout, events:
//   {"event":"ready","pid":…,"window":…}
//   {"event":"text","field":"line"|"plain","text":…}
//   {"event":"selection","field":…,"start":…,"end":…}
//   {"event":"active","active":true|false}
//   {"event":"mark","count":…}: F12 was pressed in a field, the count-th time;
//   reported after the text of every key before it, so a test that presses it
//   after typing knows when the target has read all it typed.
// and one reply per command: {"reply":<command>,"id":<the command's id>,…}.
// On stdin, commands {"command":…,"id":…,…}:
//   focus {field}; setText {field,text}; select {field,start,length};
//   cursor {field,position}: the caret there, nothing selected;
//   geometry {field} → frame, cursor: {x,y,width,height} on the screen (the
//   cursor's rectangle is centred on the caret);
//   copy {formats:{mime:text}} → owns; copyOnReceipt {text}: copy it as soon as a
//   field's text changes; clipboard → formats:{mime:text}; activate; state → line,
//   plain, focus, active; busyOnPaste {ms}: the next paste shortcut holds the event loop
//   that long before the paste, as a loaded machine would; holdEvery {keys,ms}:
//   after every `keys` key presses the event loop is held `ms` (0 keys: never), as a
//   busy application reads its keys late; readEveryClipboard: from now on read
//   every new clipboard in all its formats the moment it changes, as a clipboard
//   manager does, and report {"event":"clipboardRead","text":…}; quit.
// New event kinds (keys, buttons) can be added without changing these.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTextCursor>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

void emitLine(const QJsonObject& object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

class TargetWindow : public QWidget
{
public:
    TargetWindow()
    {
        setWindowTitle(u"Tamso test target"_s);
        m_line.setObjectName(u"line"_s);
        m_plain.setObjectName(u"plain"_s);
        m_line.setAccessibleName(u"line"_s);
        m_plain.setAccessibleName(u"plain"_s);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(&m_line);
        layout->addWidget(&m_plain);
        resize(480, 320);
        m_line.installEventFilter(this);
        m_plain.installEventFilter(this);

        connect(&m_line, &QLineEdit::textChanged, this, [this](const QString& text) { textChanged(u"line"_s, text); });
        connect(&m_plain, &QPlainTextEdit::textChanged, this,
                [this] { textChanged(u"plain"_s, m_plain.toPlainText()); });
        connect(&m_line, &QLineEdit::selectionChanged, this, [this] {
            const int start = m_line.hasSelectedText() ? m_line.selectionStart() : m_line.cursorPosition();
            emitLine({{u"event"_s, u"selection"_s},
                      {u"field"_s, u"line"_s},
                      {u"start"_s, start},
                      {u"end"_s, start + int(m_line.selectedText().size())}});
        });
        connect(&m_plain, &QPlainTextEdit::selectionChanged, this, [this] {
            const QTextCursor cursor = m_plain.textCursor();
            emitLine({{u"event"_s, u"selection"_s},
                      {u"field"_s, u"plain"_s},
                      {u"start"_s, cursor.selectionStart()},
                      {u"end"_s, cursor.selectionEnd()}});
        });
    }

    QJsonObject handle(const QJsonObject& command)
    {
        const QString name = command.value(u"command"_s).toString();
        QJsonObject reply {{u"reply"_s, name}, {u"id"_s, command.value(u"id"_s)}};
        const QString field = command.value(u"field"_s).toString();
        if (name == u"focus"_s) {
            widget(field)->setFocus(Qt::OtherFocusReason);
        } else if (name == u"setText"_s) {
            const QString text = command.value(u"text"_s).toString();
            if (field == u"line"_s) {
                m_line.setText(text);
            } else {
                m_plain.setPlainText(text);
            }
        } else if (name == u"select"_s) {
            const int start = command.value(u"start"_s).toInt();
            const int length = command.value(u"length"_s).toInt();
            if (field == u"line"_s) {
                m_line.setSelection(start, length);
            } else {
                QTextCursor cursor = m_plain.textCursor();
                cursor.setPosition(start);
                cursor.setPosition(start + length, QTextCursor::KeepAnchor);
                m_plain.setTextCursor(cursor);
            }
        } else if (name == u"cursor"_s) {
            const int position = command.value(u"position"_s).toInt();
            if (field == u"line"_s) {
                m_line.deselect();
                m_line.setCursorPosition(position);
            } else {
                QTextCursor cursor = m_plain.textCursor();
                cursor.setPosition(position);
                m_plain.setTextCursor(cursor);
            }
        } else if (name == u"geometry"_s) {
            QWidget* shown = widget(field);
            const QRect cursor = shown->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            reply.insert(u"frame"_s, rectObject(QRect(shown->mapToGlobal(QPoint(0, 0)), shown->size())));
            reply.insert(u"cursor"_s, rectObject(cursor.translated(shown->mapToGlobal(QPoint(0, 0)))));
        } else if (name == u"copy"_s) {
            copy(command.value(u"formats"_s).toObject());
            reply.insert(u"owns"_s, QGuiApplication::clipboard()->ownsClipboard());
        } else if (name == u"copyOnReceipt"_s) {
            m_copyOnReceipt = command.value(u"text"_s).toString();
        } else if (name == u"clipboard"_s) {
            QJsonObject formats;
            if (const QMimeData* data = QGuiApplication::clipboard()->mimeData()) {
                for (const QString& format : data->formats()) {
                    formats.insert(format, QString::fromUtf8(data->data(format)));
                }
            }
            reply.insert(u"formats"_s, formats);
        } else if (name == u"activate"_s) {
            raise();
            activateWindow();
        } else if (name == u"state"_s) {
            reply.insert(u"line"_s, m_line.text());
            reply.insert(u"plain"_s, m_plain.toPlainText());
            reply.insert(u"focus"_s,
                         QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
            reply.insert(u"active"_s, isActiveWindow());
        } else if (name == u"setTitle"_s) {
            setWindowTitle(command.value(u"title"_s).toString());
        } else if (name == u"minimize"_s) {
            showMinimized();
        } else if (name == u"unmap"_s) {
            hide();
        } else if (name == u"show"_s) {
            showNormal();
        } else if (name == u"busyOnPaste"_s) {
            m_busyOnPaste = command.value(u"ms"_s).toInt();
        } else if (name == u"readEveryClipboard"_s) {
            connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [](QClipboard::Mode mode) {
                const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
                if (mode != QClipboard::Clipboard || !data) {
                    return;
                }
                for (const QString& format : data->formats()) {
                    data->data(format);
                }
                emitLine({{u"event"_s, u"clipboardRead"_s}, {u"text"_s, data->text()}});
            });
        } else if (name == u"holdEvery"_s) {
            m_holdEvery = command.value(u"keys"_s).toInt();
            m_holdMs = command.value(u"ms"_s).toInt();
            m_keysSinceHold = 0;
        } else if (name == u"quit"_s) {
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        } else {
            reply.insert(u"error"_s, u"unknown command"_s);
        }
        return reply;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)
            && m_busyOnPaste > 0) {
            QThread::msleep(ulong(std::exchange(m_busyOnPaste, 0)));
        }
        if (event->type() == QEvent::KeyPress && m_holdEvery > 0 && ++m_keysSinceHold == m_holdEvery) {
            m_keysSinceHold = 0;
            QThread::msleep(ulong(m_holdMs));
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F12) {
            reportChanges();
            emitLine({{u"event"_s, u"mark"_s}, {u"count"_s, ++m_marks}});
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::ActivationChange) {
            emitLine({{u"event"_s, u"active"_s}, {u"active"_s, isActiveWindow()}});
        }
        QWidget::changeEvent(event);
    }

private:
    static QJsonObject rectObject(const QRect& rect)
    {
        return {{u"x"_s, rect.x()}, {u"y"_s, rect.y()}, {u"width"_s, rect.width()}, {u"height"_s, rect.height()}};
    }

    QWidget* widget(const QString& field) { return field == u"plain"_s ? static_cast<QWidget*>(&m_plain) : &m_line; }

    void textChanged(const QString& field, const QString& text)
    {
        // One report per burst of keys: a report per key of a long text would fill the
        // pipe and hold this application up while the test is busy typing.
        m_changed.insert(field, text);
        if (!m_reportPending) {
            m_reportPending = true;
            QMetaObject::invokeMethod(this, &TargetWindow::reportChanges, Qt::QueuedConnection);
        }
        if (!m_copyOnReceipt.isEmpty()) {
            copy({{u"text/plain"_s, m_copyOnReceipt}});
            m_copyOnReceipt.clear();
        }
    }

    void reportChanges()
    {
        m_reportPending = false;
        for (auto it = m_changed.cbegin(); it != m_changed.cend(); ++it) {
            emitLine({{u"event"_s, u"text"_s}, {u"field"_s, it.key()}, {u"text"_s, it.value()}});
        }
        m_changed.clear();
    }

    static void copy(const QJsonObject& formats)
    {
        if (formats.isEmpty()) {
            QGuiApplication::clipboard()->clear();
            return;
        }
        auto* data = new QMimeData;
        for (auto it = formats.begin(); it != formats.end(); ++it) {
            if (it.key() == u"text/plain"_s) {
                data->setText(it.value().toString());
            } else {
                data->setData(it.key(), it.value().toString().toUtf8());
            }
        }
        QGuiApplication::clipboard()->setMimeData(data);
    }

    QLineEdit m_line;
    QPlainTextEdit m_plain;
    QString m_copyOnReceipt;
    QMap<QString, QString> m_changed;
    bool m_reportPending = false;
    int m_marks = 0;
    int m_busyOnPaste = 0;
    int m_holdEvery = 0;
    int m_holdMs = 0;
    int m_keysSinceHold = 0;
};

// Calls back after every expose event of the window it watches.
class ExposeWatch : public QObject
{
public:
    explicit ExposeWatch(std::function<void()> exposed)
        : m_exposed(std::move(exposed))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            QMetaObject::invokeMethod(this, m_exposed, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_exposed;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    auto option = [&](const QString& name, const QString& fallback) {
        const qsizetype at = arguments.indexOf(name);
        return at > 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : fallback;
    };
    // Read by the platform plugin when the first window is made.
    QApplication::setApplicationName(option(u"--class"_s, u"TamsoTestTarget"_s));

    TargetWindow window;
    window.setWindowTitle(option(u"--title"_s, window.windowTitle()));
    window.show();
    // Ready once the window is on screen, so keys sent afterwards can reach it.
    bool announced = false;
    auto announce = [&] {
        if (announced || !window.windowHandle()->isExposed()) {
            return;
        }
        announced = true;
        emitLine({{u"event"_s, u"ready"_s},
                  {u"pid"_s, QCoreApplication::applicationPid()},
                  {u"window"_s, QString::number(window.winId())}});
    };

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // The test went away: so do we.
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.first(end);
            pending.remove(0, end + 1);
            emitLine(window.handle(QJsonDocument::fromJson(line).object()));
        }
    });

    ExposeWatch watch(announce);
    window.windowHandle()->installEventFilter(&watch);
    announce();
    return app.exec();
}

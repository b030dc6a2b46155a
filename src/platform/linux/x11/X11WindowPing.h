#pragma once

#include "platform/AsyncSleep.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class X11Display;
typedef union _XEvent XEvent;

// Learns when an application has handled every event sent to it before a point: the
// window manager's ping (_NET_WM_PING), which Qt, GTK, Chromium and Firefox answer from
// their event loop in the order their events came. Only a window that lists the ping
// in its WM_PROTOCOLS is asked. Lives on the display's thread.
class X11WindowPing final : public QObject
{
public:
    using Window = unsigned long;

    // `display` may be null (no X server): then no window answers pings.
    X11WindowPing(X11Display* display, const Clock& clock, QObject* parent = nullptr);
    ~X11WindowPing() override;

    // The window of the application that holds the keyboard focus (the focus window, or
    // the nearest window above it that lists the ping), if it answers pings.
    std::optional<Window> focusedWindow();
    // Sends one ping to `window`; its number, larger than any sent before. Nothing
    // without a display.
    std::optional<quint32> send(Window window);
    // Whether `window` has answered ping `number` (or one sent after it).
    bool isAnswered(Window window, quint32 number) const;
    // How long `window` has kept an unanswered ping waiting without answering any:
    // since its last answer, or since the first ping after that. Zero with nothing out.
    std::chrono::nanoseconds silence(Window window) const;
    // Takes in the answers that have come, also those another call on the connection
    // has read into Xlib's queue, where no socket notice tells of them.
    void readAnswers();
    // Until any window answers, `limit` passes, or this is destroyed.
    QCoro::Task<> nextAnswer(Scheduler& scheduler, std::chrono::milliseconds limit);
    // Stops waiting for any window's answers: what is unanswered counts as answered.
    void forgetAll();

private:
    struct Asked
    {
        quint32 sent = 0;
        quint32 answered = 0;
        std::chrono::nanoseconds lastHeard {0};

        bool anyOut() const { return answered != sent; }
    };

    bool usable() const;
    bool listsPing(Window window);
    void handleEvent(const XEvent* event);
    // The root selection that brings the answers, while any is awaited.
    void followAnswers(bool follow);

    QPointer<X11Display> m_display;
    const Clock& m_clock;
    unsigned long m_protocolsAtom = 0;
    unsigned long m_pingAtom = 0;
    // Every window pinged since the last forgetAll(). A window keeps its highest answer
    // once all its pings are answered: the numbers of a new round would otherwise make
    // the old ones, long answered, look unanswered again.
    QHash<Window, Asked> m_asked;
    quint32 m_lastNumber = 0;
    bool m_following = false;
    SleepWaker m_answers;
};

#include "platform/linux/x11/X11WindowPing.h"

#include "platform/linux/x11/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>

namespace {

// Deeper than any toolkit nests its focus window; a hostile tree is not walked further.
constexpr int maximumDepth = 64;
// More protocols than any window lists; a hostile list is not read further.
constexpr long maximumProtocols = 64;
// Ping numbers travel as 32-bit values and come back sign-extended: they stay below that.
constexpr quint32 largestNumber = 0x7fffffff;

} // namespace

X11WindowPing::X11WindowPing(X11Display* display, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_display(display)
    , m_clock(clock)
{
    if (!usable()) {
        return;
    }
    m_protocolsAtom = XInternAtom(m_display->handle(), "WM_PROTOCOLS", False);
    m_pingAtom = XInternAtom(m_display->handle(), "_NET_WM_PING", False);
    connect(m_display, &X11Display::event, this, &X11WindowPing::handleEvent);
}

X11WindowPing::~X11WindowPing()
{
    m_answers.wake();
    followAnswers(false);
}

bool X11WindowPing::usable() const
{
    return m_display && !m_display->isLost();
}

std::optional<X11WindowPing::Window> X11WindowPing::focusedWindow()
{
    if (!usable()) {
        return std::nullopt;
    }
    Display* x = m_display->handle();
    Window window = 0;
    int revert = 0;
    XGetInputFocus(x, &window, &revert);
    const Window root = DefaultRootWindow(x);
    // Some toolkits focus a child of their window (Java's focus proxy, for one).
    for (int depth = 0; depth < maximumDepth && window != None && window != PointerRoot && window != root; ++depth) {
        if (listsPing(window)) {
            return window;
        }
        Window treeRoot = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(x, window, &treeRoot, &parent, &children, &count)) {
            break;
        }
        if (children) {
            XFree(children);
        }
        window = parent;
    }
    m_display->takeError();
    return std::nullopt;
}

bool X11WindowPing::listsPing(Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(m_display->handle(), window, m_protocolsAtom, 0, maximumProtocols, False,
                                          XA_ATOM, &type, &format, &count, &remaining, &data);
    bool found = false;
    if (status == Success && type == XA_ATOM && format == 32 && data) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) {
            found = atoms[i] == m_pingAtom;
        }
    }
    if (data) {
        XFree(data);
    }
    return found;
}

std::optional<quint32> X11WindowPing::send(Window window)
{
    if (!usable() || m_lastNumber == largestNumber) {
        return std::nullopt;
    }
    // In place before the ping goes out, so its answer cannot pass us by.
    followAnswers(true);
    const quint32 number = ++m_lastNumber;
    Asked& asked = m_asked[window];
    if (!asked.anyOut()) {
        // Nothing was out: its silence starts with this ping.
        asked.lastHeard = m_clock.monotonic();
    }
    asked.sent = number;
    XEvent ping {};
    ping.xclient.type = ClientMessage;
    ping.xclient.window = window;
    ping.xclient.message_type = m_protocolsAtom;
    ping.xclient.format = 32;
    ping.xclient.data.l[0] = long(m_pingAtom);
    ping.xclient.data.l[1] = long(number);
    ping.xclient.data.l[2] = long(window);
    XSendEvent(m_display->handle(), window, False, NoEventMask, &ping);
    XFlush(m_display->handle());
    return number;
}

bool X11WindowPing::isAnswered(Window window, quint32 number) const
{
    const auto asked = m_asked.constFind(window);
    return asked == m_asked.cend() || asked->answered >= number;
}

std::chrono::nanoseconds X11WindowPing::silence(Window window) const
{
    const auto asked = m_asked.constFind(window);
    if (asked == m_asked.cend() || !asked->anyOut()) {
        return std::chrono::nanoseconds(0);
    }
    return m_clock.monotonic() - asked->lastHeard;
}

void X11WindowPing::readAnswers()
{
    if (usable()) {
        m_display->dispatchPending();
    }
}

QCoro::Task<> X11WindowPing::nextAnswer(Scheduler& scheduler, std::chrono::milliseconds limit)
{
    co_await asyncSleep(scheduler, limit, &m_answers);
}

void X11WindowPing::forgetAll()
{
    m_asked.clear();
    followAnswers(false);
    m_answers.wake();
}

void X11WindowPing::handleEvent(const XEvent* event)
{
    // The answer is the ping itself, sent back to the root window.
    if (event->type != ClientMessage || event->xclient.message_type != m_protocolsAtom || event->xclient.format != 32
        || Atom(event->xclient.data.l[0]) != m_pingAtom) {
        return;
    }
    const auto asked = m_asked.find(Window(event->xclient.data.l[2]));
    if (asked == m_asked.end()) {
        return;
    }
    // Only numbers we sent: anything else (the window manager's own pings) says nothing of ours.
    const quint32 number = quint32(event->xclient.data.l[1]);
    if (number > asked->sent || number <= asked->answered) {
        return;
    }
    asked->answered = number;
    asked->lastHeard = m_clock.monotonic();
    if (std::none_of(m_asked.cbegin(), m_asked.cend(), [](const Asked& each) { return each.anyOut(); })) {
        followAnswers(false);
    }
    m_answers.wake();
}

void X11WindowPing::followAnswers(bool follow)
{
    if (follow == m_following || !usable()) {
        return;
    }
    m_following = follow;
    // Answers go to the root window, for whoever follows what happens below it (or, as
    // some toolkits send them, to it).
    constexpr long answerMask = SubstructureNotifyMask | StructureNotifyMask;
    if (follow) {
        m_display->selectRootEvents(answerMask);
    } else {
        m_display->deselectRootEvents(answerMask);
    }
}

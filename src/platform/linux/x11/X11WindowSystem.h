#pragma once

#include "platform/WindowSystem.h"

#include <QHash>
#include <QPointer>

class X11Display;
typedef union _XEvent XEvent;

// Applications as an X11 desktop shows them. With an EWMH window manager the front
// application is the owner of _NET_ACTIVE_WINDOW, whose changes are reported, and
// activation goes through the window manager. Without one there are no notices:
// the front application is the one whose top-level window holds the input focus,
// and activation raises and focuses the window directly.
//
// An application is its process (_NET_WM_PID) and is named by its WM_CLASS class.
// The window through which each process was last seen in front is kept, so it is
// the one brought back.
class X11WindowSystem final : public WindowSystem
{
    Q_OBJECT

public:
    // `display` may be null (no X server): then nothing is in front and nothing runs.
    explicit X11WindowSystem(X11Display* display, QObject* parent = nullptr);
    ~X11WindowSystem() override;

    qint32 ownProcessId() const override;
    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<QRect> frontmostWindowFrame() override;
    std::optional<RunningApplication> runningApplication(qint32 processId) override;
    bool isTerminated(qint32 processId) const override;
    void activate(const RunningApplication& application) override;

private:
    using Window = unsigned long;
    using Atom = unsigned long;

    bool usable() const;
    void handleEvent(const XEvent* event);
    bool hasWindowManager();
    Window activeWindow();
    Window focusedTopLevelWindow();
    // Client windows, the topmost first.
    QList<Window> topLevelWindows();
    std::optional<RunningApplication> applicationOf(Window window);
    std::optional<qint32> processOf(Window window);
    QList<unsigned long> cardinals(Window window, Atom property, Atom type, long count);

    QPointer<X11Display> m_display;
    Window m_root = 0;
    Atom m_activeWindowAtom = 0;
    Atom m_supportingCheckAtom = 0;
    Atom m_clientListAtom = 0;
    Atom m_clientListStackingAtom = 0;
    Atom m_pidAtom = 0;
    unsigned long m_lastEventTime = 0;
    QHash<qint32, Window> m_windowOfProcess;
};

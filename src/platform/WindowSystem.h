#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <optional>

// One running application as the window system shows it: its process, the window
// through which it was last seen in front, and the name it gives itself.
struct RunningApplication
{
    qint32 processId = 0;
    // Backend-specific window handle; 0 when none is known.
    quint64 window = 0;
    // Empty when the application gives no name.
    QString localizedName;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// Which application is in front, which ones run, and bringing one forward.
// Lives on the main thread.
class WindowSystem : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // This process, which is never a target of its own typing.
    virtual qint32 ownProcessId() const = 0;
    // The application that holds the keyboard focus, or nothing (no window in front,
    // or one that names no process).
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // Where the window in front lies on the desktop, in device-independent
    // pixels; nothing when no window is in front.
    virtual std::optional<QRect> frontmostWindowFrame() = 0;
    // The application of `processId`, with the window to bring forward; nothing
    // when that process has ended or shows no window.
    virtual std::optional<RunningApplication> runningApplication(qint32 processId) = 0;
    virtual bool isTerminated(qint32 processId) const = 0;
    // Asks for `application` to come to the front with its windows. Returns at once;
    // callers watch frontmostApplication() to see whether it happened.
    virtual void activate(const RunningApplication& application) = 0;

signals:
    // Another application came to the front. Not every window system reports this;
    // frontmostApplication() always answers.
    void applicationActivated(const RunningApplication& application);
};

#pragma once

#include <QObject>
#include <QThread>

#include <concepts>
#include <memory>

// Drops an object that lives on another thread: it is deleted on its own
// thread, after the events already queued for it, so a call in flight never
// meets a destroyed object. Once that thread has stopped, nothing runs there
// any more and the object is deleted at once.
struct ActorDeleter
{
    void operator()(QObject* actor) const;
};

// An object owned from one thread while it lives and works on another.
template<std::derived_from<QObject> T>
using ActorPtr = std::unique_ptr<T, ActorDeleter>;

// The one worker thread, "speech-io", on which the speech actors live: the
// realtime client, the audio mixer and the meeting audio pipe. Calls reach
// them as queued invocations and results come back as queued signals or
// futures, so audio never passes through the GUI thread. The sound server's
// loop runs here too, in the GLib main context of the thread's event loop:
// captured audio reaches the actors without waking another thread.
//
// The composition root owns the one instance and destroys it after every
// owner of an actor; tests make their own.
class SpeechIoThread final
{
public:
    static constexpr auto name = QLatin1StringView("speech-io");

    // Starts the thread and its event loop.
    SpeechIoThread();
    // Stops the thread (see stop()).
    ~SpeechIoThread();

    Q_DISABLE_COPY_MOVE(SpeechIoThread)

    QThread* thread() const { return m_thread.get(); }

    // Ends the event loop and waits for the thread to finish. Actors dropped
    // before are deleted on the thread on its way out. Safe to call twice.
    void stop();

    // Moves `actor`, which must have no parent, to the thread.
    template<std::derived_from<QObject> T>
    ActorPtr<T> adopt(T* actor)
    {
        moveHere(actor);
        return ActorPtr<T>(actor);
    }

    template<std::derived_from<QObject> T, typename... Args>
    ActorPtr<T> make(Args&&... args)
    {
        return adopt(new T(std::forward<Args>(args)...));
    }

private:
    void moveHere(QObject* actor);

    std::unique_ptr<QThread> m_thread;
};

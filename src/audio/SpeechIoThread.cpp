#include "audio/SpeechIoThread.h"

void ActorDeleter::operator()(QObject* actor) const
{
    const QThread* home = actor->thread();
    if (home != nullptr && home->isRunning())
        actor->deleteLater();
    else
        delete actor;
}

SpeechIoThread::SpeechIoThread()
    : m_thread(std::make_unique<QThread>())
{
    // Also the name the system shows for the thread, in a debugger or top.
    m_thread->setObjectName(name);
    m_thread->start();
}

SpeechIoThread::~SpeechIoThread()
{
    stop();
}

void SpeechIoThread::stop()
{
    m_thread->quit();
    m_thread->wait();
}

void SpeechIoThread::moveHere(QObject* actor)
{
    Q_ASSERT(actor->parent() == nullptr);
    Q_ASSERT(m_thread->isRunning());
    actor->moveToThread(m_thread.get());
}

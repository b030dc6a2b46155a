#include "insertion/InteractiveLiveInsertionSession.h"

#include "insertion/TargetApplicationTracker.h"
#include "insertion/TextInsertionError.h"
#include "insertion/TextInsertionService.h"
#include "platform/AsyncSleep.h"

#include <QPointer>
#include <QScopeGuard>

using namespace std::chrono_literals;

InteractiveLiveInsertionSession::InteractiveLiveInsertionSession(TextInsertionService& service,
                                                                 TargetApplicationTracker& tracker,
                                                                 Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_tracker(tracker)
    , m_scheduler(scheduler)
{
}

// A drain still waiting inside the service holds the session weakly and ends
// when it wakes up to find it gone.
InteractiveLiveInsertionSession::~InteractiveLiveInsertionSession() = default;

void InteractiveLiveInsertionSession::update(const QString& committedText)
{
    if (m_insertionError) {
        return;
    }
    m_desiredFinalText = committedText;
    ++m_desiredRevision;
    startInsertionTaskIfNeeded();
}

void InteractiveLiveInsertionSession::cancel()
{
    if (m_insertionTask) {
        m_drainCancellation.cancel();
        m_insertionTask.reset();
    }
}

void InteractiveLiveInsertionSession::startInsertionTaskIfNeeded()
{
    if (m_insertionTask || m_insertionError || isCaughtUp()) {
        return;
    }
    m_drainCancellation = CancellationToken();
    m_insertionTask.emplace(drainPendingText(++m_drainGeneration, m_drainCancellation));
}

QCoro::Task<> InteractiveLiveInsertionSession::drainPendingText(quint64 generation, CancellationToken cancellation)
{
    const QPointer<InteractiveLiveInsertionSession> self(this);
    // The drain starts from the event loop, not inside the hand-in that asked for it.
    co_await asyncSleep(m_scheduler, 0ms);
    if (!self) {
        co_return;
    }
    // Only this drain's own handle is dropped: a cancelled drain may end after a new one began.
    const auto ended = qScopeGuard([&] {
        if (self && m_drainGeneration == generation) {
            m_insertionTask.reset();
        }
    });

    while (!cancellation.isCancelled()) {
        const quint64 revision = m_desiredRevision;
        if (m_processedRevision == revision) {
            break;
        }
        const QString target = m_desiredFinalText;
        const QByteArray targetUtf8 = target.toUtf8();
        const QByteArray typedUtf8 = m_transcript.insertedText.toUtf8();
        if (!targetUtf8.startsWith(typedUtf8)) {
            // The committed text changed something already on screen. Nothing is taken
            // back; typing resumes once a later text again extends what was typed.
            m_processedRevision = revision;
            continue;
        }
        const QString addition = QString::fromUtf8(targetUtf8.sliced(typedUtf8.size()));
        if (addition.isEmpty()) {
            m_transcript.insertedText = target;
            m_processedRevision = revision;
            continue;
        }

        const std::optional<qint32> process = m_tracker.currentTargetProcessID();
        if (!process) {
            m_insertionError = std::make_exception_ptr(TextInsertionError(TextInsertionError::targetUnavailable));
            break;
        }
        const std::optional<AccessibleElement> element = m_service.focusedElement(*process);
        const bool enteredNewField = !m_lastProcessID || *m_lastProcessID != *process
                                     || m_lastFocusedElement.has_value() != element.has_value()
                                     || (element && !(*element == *m_lastFocusedElement));

        bool typed = false;
        std::exception_ptr failure;
        try {
            typed = co_await m_service.insertLiveAddition(addition, *process, enteredNewField, cancellation, element);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        if (failure) {
            if (!cancellation.isCancelled()) {
                m_insertionError = failure;
            }
            break;
        }
        if (!typed) {
            // The same field holds a selection: wait for the next hand-in to try again.
            break;
        }
        m_lastProcessID = process;
        m_lastFocusedElement = element;
        m_transcript.insertedText = target;
        m_processedRevision = revision;
    }
}

QCoro::Task<> InteractiveLiveInsertionSession::finish(QString finalText)
{
    const QPointer<InteractiveLiveInsertionSession> self(this);
    update(finalText);

    for (int pass = 0; pass < finishPasses; ++pass) {
        if (isCaughtUp()) {
            continue;
        }
        if (m_insertionTask) {
            co_await *m_insertionTask;
            if (!self) {
                co_return;
            }
        } else if (!m_insertionError) {
            startInsertionTaskIfNeeded();
        }
        if (m_insertionError) {
            std::rethrow_exception(m_insertionError);
        }
        if (!isCaughtUp()) {
            co_await asyncSleep(m_scheduler, finishPassInterval);
            if (!self) {
                co_return;
            }
        }
    }
    if (!isCaughtUp()) {
        throw TextInsertionError(TextInsertionError::pasteFailed);
    }
}

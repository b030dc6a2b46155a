#include "insertion/InteractiveLiveInsertionSession.h"

#include "insertion/TargetApplicationTracker.h"
#include "insertion/TextInsertionError.h"
#include "insertion/TextInsertionService.h"
#include "insertion/TypeableText.h"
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
    // Compared and typed as it will arrive: without the characters never typed.
    m_desiredFinalText = typeableText(committedText);
    ++m_desiredRevision;
    startInsertionTaskIfNeeded();
}

void InteractiveLiveInsertionSession::cancel()
{
    ++m_cancellations;
    if (m_insertionTask) {
        m_drainCancellation.cancel();
        m_cancelledDrain = std::move(m_insertionTask);
        m_insertionTask.reset();
    }
}

void InteractiveLiveInsertionSession::startInsertionTaskIfNeeded()
{
    if (m_insertionTask || m_insertionError || isCaughtUp()) {
        return;
    }
    m_drainCancellation = CancellationToken();
    m_insertionTask.emplace(
        drainPendingText(++m_drainGeneration, m_drainCancellation, std::exchange(m_cancelledDrain, std::nullopt)));
}

QCoro::Task<> InteractiveLiveInsertionSession::drainPendingText(quint64 generation, CancellationToken cancellation,
                                                                std::optional<QCoro::Task<>> cancelledDrain)
{
    const QPointer<InteractiveLiveInsertionSession> self(this);
    // The drain starts from the event loop, not inside the hand-in that asked for it,
    // and once a cancelled drain has settled what it typed.
    co_await asyncSleep(m_scheduler, 0ms);
    if (cancelledDrain) {
        co_await *cancelledDrain;
    }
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

        std::optional<TextInsertionService::LiveAddition> outcome;
        qsizetype typedBeforeCancel = 0;
        std::exception_ptr failure;
        try {
            outcome = co_await m_service.insertLiveAddition(addition, *process, enteredNewField, cancellation, element);
        } catch (const TypingCancelled& cancelled) {
            typedBeforeCancel = cancelled.typedUnits();
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        if (typedBeforeCancel > 0) {
            // Part of it is in the field now: the next drain goes on after it.
            m_lastProcessID = process;
            m_lastFocusedElement = element;
            m_transcript.insertedText += addition.first(typedBeforeCancel);
        }
        if (failure) {
            if (!cancellation.isCancelled()) {
                m_insertionError = failure;
            }
            break;
        }
        if (*outcome != TextInsertionService::LiveAddition::typed) {
            // Wait for the next hand-in to try again.
            m_heldBack = outcome;
            break;
        }
        m_heldBack.reset();
        m_lastProcessID = process;
        m_lastFocusedElement = element;
        m_transcript.insertedText = target;
        m_processedRevision = revision;
    }
}

QCoro::Task<> InteractiveLiveInsertionSession::finish(QString finalText)
{
    const QPointer<InteractiveLiveInsertionSession> self(this);
    const quint64 cancellations = m_cancellations;
    const auto cancelled = [&] {
        return !self || m_cancellations != cancellations;
    };
    update(finalText);

    for (int pass = 0; pass < finishPasses; ++pass) {
        if (isCaughtUp()) {
            continue;
        }
        if (m_insertionTask) {
            co_await *m_insertionTask;
        } else if (!m_insertionError) {
            startInsertionTaskIfNeeded();
        }
        if (cancelled()) {
            throw OperationCancelled();
        }
        if (m_insertionError) {
            std::rethrow_exception(m_insertionError);
        }
        if (!isCaughtUp()) {
            co_await asyncSleep(m_scheduler, finishPassInterval);
            if (cancelled()) {
                throw OperationCancelled();
            }
        }
    }
    if (!isCaughtUp()) {
        const bool nothingInFront = m_heldBack == TextInsertionService::LiveAddition::heldBackForNothingInFront;
        throw TextInsertionError(nothingInFront ? TextInsertionError::targetUnavailable
                                                : TextInsertionError::pasteFailed);
    }
}

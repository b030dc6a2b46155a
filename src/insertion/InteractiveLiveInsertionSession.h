#pragma once

#include "insertion/AppendOnlyTranscriptState.h"
#include "insertion/TextInsertionService.h"
#include "platform/CancellationToken.h"
#include "platform/FocusedElement.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>

class Scheduler;
class TargetApplicationTracker;

// Types a dictation's committed text into the target application while the user
// speaks, append-only: what was typed is never deleted or corrected. Each hand-in
// replaces the wanted text; one drain at a time types whatever extends what is
// already typed, skipping texts that were overtaken meanwhile. The first error ends
// the typing for good; finish() reports it. One session per dictation, main thread.
//
// What is typed is what the user's field holds, so it is known exactly, also when a
// cancel stops the typing part-way: a drain that starts after a cancel first waits
// for the cancelled one to end, and never types a word twice.
class InteractiveLiveInsertionSession : public QObject
{
    Q_OBJECT

public:
    // finish() gives the drain this many chances, this far apart, to catch up.
    static constexpr int finishPasses = 20;
    static constexpr std::chrono::milliseconds finishPassInterval {50};

    InteractiveLiveInsertionSession(TextInsertionService& service, TargetApplicationTracker& tracker,
                                    Scheduler& scheduler, QObject* parent = nullptr);
    ~InteractiveLiveInsertionSession() override;

    // Hands in the transcript's committed text. Returns at once; typing follows
    // from the event loop. Ignored once an error is stored.
    void update(const QString& committedText);
    // Hands in the dictation's final text and returns once all of it that can be
    // typed is typed. Throws the stored error; TextInsertionError::pasteFailed when
    // the field kept a selection that held the text back, targetUnavailable when no
    // application came to the front; OperationCancelled after a cancel().
    QCoro::Task<> finish(QString finalText);
    // Stops the running drain before its next key, and a finish() under way; they
    // type nothing more. A later hand-in or finish() types again.
    void cancel();

    const AppendOnlyTranscriptState& transcript() const { return m_transcript; }
    bool hasInsertionError() const { return bool(m_insertionError); }
    bool isCaughtUp() const { return m_processedRevision == m_desiredRevision; }

private:
    void startInsertionTaskIfNeeded();
    QCoro::Task<> drainPendingText(quint64 generation, CancellationToken cancellation,
                                   std::optional<QCoro::Task<>> cancelledDrain);

    TextInsertionService& m_service;
    TargetApplicationTracker& m_tracker;
    Scheduler& m_scheduler;

    AppendOnlyTranscriptState m_transcript;
    QString m_desiredFinalText;
    quint64 m_desiredRevision = 0;
    quint64 m_processedRevision = 0;
    std::optional<QCoro::Task<>> m_insertionTask;
    // Which drain the handle belongs to, and how to cancel it.
    quint64 m_drainGeneration = 0;
    CancellationToken m_drainCancellation;
    // A cancelled drain may still be inside a wait; the next drain awaits its end.
    std::optional<QCoro::Task<>> m_cancelledDrain;
    quint64 m_cancellations = 0;
    // Why the last addition was held back, while it is.
    std::optional<TextInsertionService::LiveAddition> m_heldBack;
    std::exception_ptr m_insertionError;
    std::optional<qint32> m_lastProcessID;
    std::optional<AccessibleElement> m_lastFocusedElement;
};

/*
 * Puts dictated text into another application, either pasted whole through the clipboard or typed
 * piece by piece while the user still speaks. Both ways first require accessibility trust and a
 * running target, then bring that target to the front through activate(). insert() goes on to
 * paste(), which borrows the clipboard and puts the user's contents back; insertLiveAddition()
 * goes on to typeLiteral(), which leaves the clipboard alone. Pastes wait for one another through
 * m_keyboardPasteInFlight. Failures leave as TextInsertionError.
 */
#include "dictation/TextInsertionService.h"

#include "dictation/InsertionProbe.h"
#include "dictation/ProbeLog.h"
#include "dictation/TextInsertionError.h"
#include "dictation/TypingChunks.h"
#include "platform/AccessibilityTrust.h"
#include "platform/AsyncSleep.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

TextInsertionService::TextInsertionService(Ports ports, QObject* parent)
    : QObject(parent)
    , m_ports(ports)
{
}

std::optional<AccessibleElement> TextInsertionService::focusedElement(qint32 processId)
{
    return m_ports.focus.focusedElement(processId);
}

// No process id and an id with no running application end alike, as targetUnavailable, before the
// clipboard is touched.
QCoro::Task<> TextInsertionService::insert(QString text, std::optional<qint32> processId,
                                           CancellationToken cancellation)
{
    if (!m_ports.trust.isProcessTrusted()) {
        throw TextInsertionError(TextInsertionError::accessibilityMissing);
    }
    const std::optional<RunningApplication> application =
        processId ? m_ports.windows.runningApplication(*processId) : std::nullopt;
    if (!application) {
        throw TextInsertionError(TextInsertionError::targetUnavailable);
    }
    co_await paste(std::move(text), *application, std::move(cancellation));
}

// Returns false when the addition was held back and may be offered again, true when it was typed
// or was empty; everything else that stops it throws.
QCoro::Task<bool> TextInsertionService::insertLiveAddition(QString addition, qint32 processId, bool enteredNewField,
                                                           CancellationToken cancellation)
{
    if (!m_ports.trust.isProcessTrusted()) {
        throw TextInsertionError(TextInsertionError::accessibilityMissing);
    }
    const std::optional<RunningApplication> application = m_ports.windows.runningApplication(processId);
    if (!application || m_ports.windows.isTerminated(processId)) {
        throw TextInsertionError(TextInsertionError::targetUnavailable);
    }

    // A selection in the field the user is still in would be typed over: hold the
    // addition back until it is gone. In a field just entered, typing over it is wanted.
    const std::optional<AccessibleElement> element = m_ports.focus.focusedElement(processId);
    if (element && !enteredNewField && selectionState(*element) == TextSelectionState::hasSelection) {
        co_return false;
    }

    // Comes after the selection test, so a held-back addition leaves no line here, while an empty
    // one still does.
    if (m_ports.probe.isEnabled()) {
        m_ports.probeLog.append(probeLine(application->localizedName, addition));
    }
    // Nothing to type: return before activate(), so that an empty addition doesn't pull the target
    // to the front.
    if (addition.isEmpty()) {
        co_return true;
    }

    co_await activate(*application, cancellation);
    // Words that never arrived must not be counted as delivered: report it, so the
    // dictation ends with its text copied instead.
    if (!co_await typeLiteral(std::move(addition))) {
        throw TextInsertionError(TextInsertionError::pasteFailed);
    }
    co_return true;
}

// Makes spaces and line breaks visible in one log line. The addition " Hi" for an application
// without a name gives: INSERT app=? addition=[·Hi] leadingSpace=true. The leading space is looked
// for in the addition itself, since the shown copy has its spaces replaced.
QString TextInsertionService::probeLine(const QString& applicationName, const QString& addition)
{
    QString shown = addition;
    shown.replace(u' ', u'·');
    shown.replace(u"\n"_s, u"\\n"_s);
    const QString name = applicationName.isEmpty() ? u"?"_s : applicationName;
    const bool leadingSpace = addition.startsWith(u' ');
    return u"INSERT app="_s + name + u" addition=["_s + shown + u"] leadingSpace="_s
           + (leadingSpace ? u"true"_s : u"false"_s);
}

TextSelectionState TextInsertionService::selectionState(const AccessibleElement& element)
{
    return m_ports.focus.selectionState(element);
}

// Asks for activation at most once, then polls until the target is in front. A target already
// there returns at the first check without sleeping. Otherwise each failed check costs one
// activationCheckInterval, so the wait before targetUnavailable is about activationChecks times
// that interval.
QCoro::Task<> TextInsertionService::activate(RunningApplication application, CancellationToken cancellation)
{
    const std::optional<RunningApplication> front = m_ports.windows.frontmostApplication();
    if (!front || front->processId != application.processId) {
        m_ports.windows.activate(application);
    }
    for (int check = 1; check <= activationChecks; ++check) {
        const std::optional<RunningApplication> now = m_ports.windows.frontmostApplication();
        if (now && now->processId == application.processId) {
            co_return;
        }
        co_await asyncSleep(m_ports.scheduler, activationCheckInterval);
        cancellation.check();
    }
    throw TextInsertionError(TextInsertionError::targetUnavailable);
}

QCoro::Task<> TextInsertionService::paste(QString text, RunningApplication application, CancellationToken cancellation)
{
    // A second paste starting now would save the first one's text as the user's contents and later
    // put that back, so it waits its turn.
    while (m_keyboardPasteInFlight) {
        cancellation.check();
        co_await asyncSleep(m_ports.scheduler, pasteWaitInterval);
    }
    // No suspension lies between leaving the loop and this line, so two waiting pastes on the same
    // thread can't both get through.
    m_keyboardPasteInFlight = true;
    // The coroutine frame holds this, so the flag drops on every way out, thrown or not.
    const auto released = qScopeGuard([this] { m_keyboardPasteInFlight = false; });

    const ClipboardContents saved = m_ports.clipboard.contents();
    // The write may have failed halfway, so the saved contents go back unconditionally; there is
    // no change count to compare with yet.
    if (!m_ports.clipboard.writeText(text)) {
        m_ports.clipboard.write(saved);
        throw TextInsertionError(TextInsertionError::pasteFailed);
    }
    // Read after our own write, so that a different count later means somebody else wrote.
    const quint64 countAfterWrite = m_ports.clipboard.changeCount();

    std::exception_ptr activationFailure;
    try {
        co_await activate(application, cancellation);
    } catch (...) {
        // Whatever activate() throws is kept until the clipboard is restored, then thrown on
        // unchanged.
        activationFailure = std::current_exception();
    }
    if (activationFailure) {
        restoreClipboard(saved, countAfterWrite, text);
        std::rethrow_exception(activationFailure);
    }

    // With no chord delivered there is no reader to wait for, so the clipboard goes back at once.
    if (!co_await m_ports.keys.postChord(pasteChord)) {
        restoreClipboard(saved, countAfterWrite, text);
        throw TextInsertionError(TextInsertionError::pasteFailed);
    }
    // The target asks for the clipboard while we sleep; the event loop answers it.
    co_await asyncSleep(m_ports.scheduler, pasteReadTime);
    restoreClipboard(saved, countAfterWrite, text);
}

// Say the count was 7 after our write. Still 7: the saved contents go back. 8 with our text: they
// go back too. 8 with other text: nothing is written.
void TextInsertionService::restoreClipboard(const ClipboardContents& saved, quint64 countAfterWrite,
                                            const QString& pasted)
{
    // Somebody copied after us: their contents stay. A clipboard manager that took over
    // our text still holds what we put there, so the user's contents go back.
    if (m_ports.clipboard.changeCount() != countAfterWrite && m_ports.clipboard.text() != pasted) {
        return;
    }
    m_ports.clipboard.write(saved);
}

// The chunks are views into `text`, so it is taken by value and lives in the coroutine's frame
// across the awaits. Typing stops at the first chunk that fails; the chunks before it stay in the
// target.
QCoro::Task<bool> TextInsertionService::typeLiteral(QString text)
{
    for (QStringView chunk : typingChunks(text)) {
        if (!co_await m_ports.keys.typeText(chunk.toString())) {
            co_return false;
        }
    }
    co_return true;
}

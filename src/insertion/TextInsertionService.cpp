#include "insertion/TextInsertionService.h"

#include "insertion/InsertionProbe.h"
#include "insertion/PasteShortcut.h"
#include "insertion/ProbeLog.h"
#include "insertion/TextInsertionError.h"
#include "insertion/TypeableText.h"
#include "insertion/TypingChunks.h"
#include "platform/AccessibilityTrust.h"
#include "platform/AsyncSleep.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

// The user's clipboard, kept while a paste borrows it.
class PasteboardSnapshot
{
public:
    explicit PasteboardSnapshot(const Clipboard& pasteboard)
        : m_contents(pasteboard.contents())
    {
    }

    void restore(Clipboard& pasteboard) const { pasteboard.write(m_contents); }

    // Puts the contents back unless somebody copied after the paste: their contents
    // stay. A clipboard manager that took over our text still holds what the paste
    // put there, so the user's contents go back then too.
    void restore(Clipboard& pasteboard, quint64 ifChangeCountIs, const QString& pasted) const
    {
        if (pasteboard.changeCount() != ifChangeCountIs && pasteboard.text() != pasted) {
            return;
        }
        restore(pasteboard);
    }

private:
    ClipboardContents m_contents;
};

} // namespace

TextInsertionService::TextInsertionService(Ports ports, QObject* parent)
    : QObject(parent)
    , m_ports(ports)
{
}

std::optional<AccessibleElement> TextInsertionService::focusedElement(qint32 processId)
{
    return m_ports.focus.focusedElement(processId);
}

QCoro::Task<> TextInsertionService::insert(QString text, std::optional<qint32> processId,
                                           CancellationToken cancellation)
{
    if (!m_ports.trust.isProcessTrusted()) {
        throw TextInsertionError(TextInsertionError::accessibilityMissing);
    }
    const std::optional<RunningApplication> application =
        processId ? m_ports.windows.runningApplication(*processId) : std::nullopt;
    // Nothing in front: the user is in a window we cannot see (a native Wayland one).
    if (!application || !m_ports.windows.frontmostApplication()) {
        throw TextInsertionError(TextInsertionError::targetUnavailable);
    }
    co_await paste(typeableText(text), *application, std::move(cancellation));
}

QCoro::Task<TextInsertionService::LiveAddition>
TextInsertionService::insertLiveAddition(QString addition, qint32 processId, bool enteredNewField,
                                         CancellationToken cancellation, FocusLookup focused)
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
    if (!enteredNewField) {
        const std::optional<AccessibleElement> element = focused ? *focused : m_ports.focus.focusedElement(processId);
        if (element && selectionState(*element) == TextSelectionState::hasSelection) {
            co_return LiveAddition::heldBackForSelection;
        }
    }

    addition = typeableText(addition);
    if (m_ports.probe.isEnabled()) {
        m_ports.probeLog.append(probeLine(application->localizedName, addition));
    }
    if (addition.isEmpty()) {
        co_return LiveAddition::typed;
    }
    // Our own windows count as in front: from them the user expects the target back.
    const std::optional<RunningApplication> front = m_ports.windows.frontmostApplication();
    if (!front) {
        co_return LiveAddition::heldBackForNothingInFront;
    }

    co_await activate(*application, front, cancellation);
    // Words that never arrived must not be counted as delivered: report it, so the
    // dictation ends with its text copied instead.
    if (!co_await typeLiteral(std::move(addition), std::move(cancellation))) {
        throw TextInsertionError(TextInsertionError::pasteFailed);
    }
    co_return LiveAddition::typed;
}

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

QCoro::Task<> TextInsertionService::activate(RunningApplication application, std::optional<RunningApplication> front,
                                             CancellationToken cancellation)
{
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
    while (m_keyboardPasteInFlight) {
        cancellation.check();
        co_await asyncSleep(m_ports.scheduler, pasteWaitInterval);
    }
    m_keyboardPasteInFlight = true;
    // The coroutine frame holds this, so the flag drops on every way out, thrown or not.
    const auto released = qScopeGuard([this] { m_keyboardPasteInFlight = false; });

    const PasteShortcut shortcut = pasteShortcutFor(application.localizedName);
    Clipboard& pasteboard = shortcut.pastesPrimarySelection ? m_ports.primarySelection : m_ports.clipboard;
    const PasteboardSnapshot saved(pasteboard);
    if (!pasteboard.writeText(text)) {
        saved.restore(pasteboard);
        throw TextInsertionError(TextInsertionError::pasteFailed);
    }
    const quint64 countAfterWrite = pasteboard.changeCount();

    std::exception_ptr failure;
    bool sent = false;
    // Only the target's own reads after the shortcut count: a clipboard manager reads
    // every new clipboard at once, long before a busy target does.
    quint64 readsBeforeShortcut = 0;
    try {
        co_await activate(application, m_ports.windows.frontmostApplication(), cancellation);
        readsBeforeShortcut = pasteboard.readCountBy(application.window);
        sent = co_await m_ports.keys.postChord(shortcut.chord, cancellation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure || !sent) {
        saved.restore(pasteboard, countAfterWrite, text);
        if (failure) {
            std::rethrow_exception(failure);
        }
        throw TextInsertionError(TextInsertionError::pasteFailed);
    }
    // The target asks for the clipboard while we sleep; the event loop answers it. A busy
    // target asks late, and would paste the user's contents if they were back by then.
    co_await asyncSleep(m_ports.scheduler, pasteReadTime);
    for (auto waited = pasteReadTime;
         pasteboard.readCountBy(application.window) == readsBeforeShortcut && waited < pasteReadLimit;
         waited += pasteReadCheckInterval) {
        co_await asyncSleep(m_ports.scheduler, pasteReadCheckInterval);
    }
    saved.restore(pasteboard, countAfterWrite, text);
}

QCoro::Task<bool> TextInsertionService::typeLiteral(QString text, CancellationToken cancellation)
{
    qsizetype typedUnits = 0;
    for (QStringView chunk : typingChunks(text)) {
        bool complete = false;
        try {
            complete = co_await m_ports.keys.typeText(chunk.toString(), cancellation);
        } catch (const TypingCancelled& cancelled) {
            // Counted from the start of the whole text, not of this chunk.
            throw TypingCancelled(typedUnits + cancelled.typedUnits());
        }
        if (!complete) {
            co_return false;
        }
        typedUnits += chunk.size();
    }
    co_return true;
}

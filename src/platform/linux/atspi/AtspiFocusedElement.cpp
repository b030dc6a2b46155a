/*
 * Finds the element that holds the focus in a given process and tells whether text is selected in
 * it. onFocusEvent fills m_lastFocused per bus name and m_latestGain; the lookups treat these
 * entries as hints and ask the element again before returning it. When the hint fails,
 * focusedElement walks the application's tree breadth first and stores what it finds as the next
 * hint. The focus checks and the tree reads go through m_guard, which skips an application that
 * has hung within the current pass.
 */
#include "platform/linux/atspi/AtspiFocusedElement.h"

#include <QAbstractEventDispatcher>
#include <QLoggingCategory>
#include <QQueue>

#include <atspi/atspi.h>

namespace {

std::shared_ptr<void> holdReference(AtspiAccessible* accessible)
{
    // Takes a reference of its own, so the caller keeps the one it had and must still release it;
    // the deleter drops only the added one.
    return std::shared_ptr<void>(g_object_ref(accessible), [](void* object) { g_object_unref(object); });
}

Q_LOGGING_CATEGORY(lcAtspi, "tamso.atspi", QtWarningMsg)

bool hasState(AtspiAccessible* accessible, AtspiStateType state)
{
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
    if (!states) {
        return false;
    }
    const bool contains = atspi_state_set_contains(states, state);
    g_object_unref(states);
    return contains;
}

} // namespace

QString AtspiFocusedElement::busNameOf(AtspiAccessible* accessible)
{
    const AtspiObject* object = ATSPI_OBJECT(accessible);
    return object->app ? QString::fromUtf8(object->app->bus_name) : QString();
}

AtspiFocusedElement::AtspiFocusedElement()
{
    const int status = atspi_init();
    // atspi_init answers 1 when the library was already initialised in this process, which is as
    // good as 0.
    m_connected = status == 0 || status == 1;
    if (!m_connected) {
        return;
    }
    const int timeout = int(callTimeout.count());
    // The second value is the limit that applies while an application is starting up; giving both
    // the same value removes the longer grace period.
    atspi_set_timeout(timeout, timeout);
    // Focus events come through GLib's main context, which only Qt's GLib event
    // dispatcher runs; without it only the walk finds focused fields.
    if (const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        dispatcher && !dispatcher->inherits("QEventDispatcherGlib")) {
        qCWarning(lcAtspi, "The event loop does not run GLib's main context: focus events will not arrive.");
    }
    m_listener = atspi_event_listener_new(&AtspiFocusedElement::onFocusEvent, this, nullptr);
    GError* error = nullptr;
    // A failed registration is not fatal: m_connected stays true and focusedElement finds its
    // elements by walking.
    if (!atspi_event_listener_register(m_listener, "object:state-changed:focused", &error)) {
        g_clear_error(&error);
    }
}

AtspiFocusedElement::~AtspiFocusedElement()
{
    if (m_listener) {
        // The listener carries a bare pointer to this object, so it is deregistered before the
        // members that onFocusEvent writes to are destroyed.
        atspi_event_listener_deregister(m_listener, "object:state-changed:focused", nullptr);
        g_object_unref(m_listener);
    }
}

void AtspiFocusedElement::onFocusEvent(AtspiEvent* event, void* self)
{
    // Only gains count; a loss is followed by the gain elsewhere.
    if (event->source && event->detail1 == 1) {
        auto* focus = static_cast<AtspiFocusedElement*>(self);
        // The event is freed at the end of this handler, so the source needs a reference that
        // outlives it. The map and m_latestGain share this one.
        const std::shared_ptr<void> held = holdReference(event->source);
        focus->m_lastFocused.insert(busNameOf(event->source), held);
        focus->m_latestGain = held;
        ++focus->m_focusGains;
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

std::optional<AccessibleElement> AtspiFocusedElement::focusedElement(qint32 processId)
{
    if (!m_connected) {
        return std::nullopt;
    }
    AtspiAccessible* application = applicationOf(processId);
    if (!application) {
        return std::nullopt;
    }
    const QString busName = busNameOf(application);
    // A copy: a focus event handled while we wait for an answer may replace the entry.
    const std::shared_ptr<void> remembered = m_lastFocused.value(busName);
    // The remembered element may have lost the focus since its event, so it is asked again. Within
    // a pass an application that has hung counts as not focused here, and the walk below then ends
    // at its root, because the guard skips those calls too.
    if (remembered && holdsFocus(static_cast<AtspiAccessible*>(remembered.get()))) {
        g_object_unref(application);
        return elementOf(static_cast<AtspiAccessible*>(remembered.get()));
    }
    ++m_walks;

    std::optional<AccessibleElement> found;
    QQueue<AtspiAccessible*> queue;
    // The queue owns one reference per entry, the application's included; each is released at the
    // end of the turn that dequeues it.
    queue.enqueue(application);
    int visited = 0;
    // The loop goes on after a find or at the limit until the queue is empty, only to release the
    // references still waiting in it.
    while (!queue.isEmpty()) {
        AtspiAccessible* accessible = queue.dequeue();
        if (!found && visited < walkLimit) {
            ++visited;
            // The application's root is never the answer, even if it reports the focused state;
            // only its descendants are.
            if (accessible != application && holdsFocus(accessible)) {
                found = elementOf(accessible);
                // Stored under the same bus name that focus events use, so the next lookup can
                // succeed with a single check instead of a walk.
                m_lastFocused.insert(busName, found->handle);
            } else {
                int children = 0;
                // A call the guard skips leaves the count at 0, so the element is treated as a
                // leaf.
                m_guard.run(busName, [&] {
                    GError* error = nullptr;
                    children = atspi_accessible_get_child_count(accessible, &error);
                    g_clear_error(&error);
                });
                // Waiting elements count towards the limit too, so the queue never grows past what
                // may still be visited. With a limit of 400, the root (visited is 1, queue empty)
                // can queue at most 399 children.
                for (int i = 0; i < children && visited + queue.size() < walkLimit; ++i) {
                    m_guard.run(busName, [&] {
                        GError* error = nullptr;
                        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(accessible, i, &error)) {
                            queue.enqueue(child);
                        }
                        g_clear_error(&error);
                    });
                }
            }
        }
        g_object_unref(accessible);
    }
    return found;
}

// Answers from the last event alone, whichever application sent it, and never walks a tree; once
// that element has lost the focus there is no answer until the next gain.
std::optional<AccessibleElement> AtspiFocusedElement::latestFocusGain()
{
    // A copy: a focus event handled while we wait for an answer may replace it.
    const std::shared_ptr<void> latest = m_latestGain;
    if (!m_connected || !latest || !holdsFocus(static_cast<AtspiAccessible*>(latest.get())))
        return std::nullopt;
    return elementOf(static_cast<AtspiAccessible*>(latest.get()));
}

bool AtspiFocusedElement::holdsFocus(AtspiAccessible* accessible)
{
    bool focused = false;
    // The flag keeps its false when the guard does not run the call, so "not focused" can also
    // mean "not asked".
    m_guard.run(busNameOf(accessible), [&] { focused = hasState(accessible, ATSPI_STATE_FOCUSED); });
    return focused;
}

TextSelectionState AtspiFocusedElement::selectionState(const AccessibleElement& element)
{
    auto* accessible = static_cast<AtspiAccessible*>(element.handle.get());
    if (!m_connected || !accessible) {
        return TextSelectionState::unknown;
    }
    AtspiText* text = atspi_accessible_get_text_iface(accessible);
    if (!text) {
        return TextSelectionState::unknown;
    }
    // Stays unknown unless both the count and, where needed, the range are read without an error,
    // so a failed read is not mistaken for an empty selection.
    TextSelectionState state = TextSelectionState::unknown;
    GError* error = nullptr;
    const int selections = atspi_text_get_n_selections(text, &error);
    if (!error && selections <= 0) {
        state = TextSelectionState::noSelection;
    } else if (!error) {
        if (AtspiRange* range = atspi_text_get_selection(text, 0, &error); range && !error) {
            // Only the first selection is looked at, and an empty one is just a caret: offsets 5
            // to 5 give noSelection, 5 to 9 give hasSelection.
            state = range->end_offset > range->start_offset ? TextSelectionState::hasSelection
                                                            : TextSelectionState::noSelection;
            g_free(range);
        }
    }
    g_clear_error(&error);
    g_object_unref(text);
    return state;
}

// Returns a new reference that the caller must release, or null when no application on the desktop
// has this process id.
AtspiAccessible* AtspiFocusedElement::applicationOf(qint32 processId)
{
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) {
        return nullptr;
    }
    AtspiAccessible* match = nullptr;
    GError* error = nullptr;
    const int count = atspi_accessible_get_child_count(desktop, &error);
    // The same pointer is passed to the next call, and GLib expects it to be null on entry; this
    // is why it is cleared after every use.
    g_clear_error(&error);
    for (int i = 0; i < count && !match; ++i) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, i, &error);
        g_clear_error(&error);
        if (!application) {
            continue;
        }
        // The error is tested after the call has run, so a number returned by a failed call cannot
        // pass for a match.
        if (atspi_accessible_get_process_id(application, &error) == guint(processId) && !error) {
            match = application;
        } else {
            g_object_unref(application);
        }
        g_clear_error(&error);
    }
    g_object_unref(desktop);
    return match;
}

AccessibleElement AtspiFocusedElement::elementOf(AtspiAccessible* accessible)
{
    const AtspiObject* object = ATSPI_OBJECT(accessible);
    // The bus name and object path identify the element; the handle keeps the accessible alive for
    // as long as a copy of the result exists.
    return {busNameOf(accessible), QString::fromUtf8(object->path), holdReference(accessible)};
}

/*
 * Answers accessibility reads with libatspi calls on the handle an element carries. Each such call
 * runs inside guarded(), which goes through the stall guard reached from m_focus under the
 * element's bus name; text reads add guardedText(), which fetches the text interface first.
 * Results come back as a value or an error code, and screen rectangles are divided by the device
 * pixel ratio on the way out. The reader holds m_focus by reference, so that object must outlive
 * it.
 */
#include "platform/linux/atspi/AtspiAccessibilityReader.h"

#include "platform/linux/atspi/AtspiFocusedElement.h"

#include <atspi/atspi.h>
#include <limits>
#include <memory>

namespace {

// The handle is untyped, so the cast holds only for elements whose handle is an AtspiAccessible.
// The pointer is borrowed, and an empty handle gives null, which guarded() turns into a failure.
AtspiAccessible* accessibleOf(const AccessibleElement& element)
{
    return static_cast<AtspiAccessible*>(element.handle.get());
}

// Interfaces and answers of libatspi are GObjects or g_malloc'ed: released on scope exit.
struct GObjectRelease
{
    void operator()(void* object) const { g_object_unref(object); }
};
struct GFree
{
    void operator()(void* memory) const { g_free(memory); }
};
// A unique_ptr skips its deleter when null, so a failed lookup can be wrapped first and tested
// afterwards.
template<typename T>
using GObjectPtr = std::unique_ptr<T, GObjectRelease>;
template<typename T>
using GMallocPtr = std::unique_ptr<T, GFree>;

// A failed call is "cannot complete" when libatspi says why, else a plain failure.
int errorCode(GError* error)
{
    return error ? AccessibilityError::cannotComplete : AccessibilityError::failure;
}

} // namespace

// A ratio of zero, below zero or NaN becomes 1.0, so the divisions further down always have a
// positive divisor.
AtspiAccessibilityReader::AtspiAccessibilityReader(AtspiFocusedElement& focus, double devicePixelRatio)
    : m_focus(focus)
    , m_devicePixelRatio(devicePixelRatio > 0 ? devicePixelRatio : 1.0)
{
}

void AtspiAccessibilityReader::beginPass()
{
    m_focus.stallGuard().beginPass();
}

void AtspiAccessibilityReader::endPass()
{
    m_focus.stallGuard().endPass();
}

std::optional<AccessibleElement> AtspiAccessibilityReader::systemWideFocusedElement()
{
    return m_focus.latestFocusGain();
}

template<typename Value, typename Read>
AccessibilityRead<Value> AtspiAccessibilityReader::guarded(const AccessibleElement& element, Read&& read)
{
    if (!accessibleOf(element))
        return AccessibilityRead<Value>::failed(AccessibilityError::failure);
    // This answer stands if run() returns without having called the lambda.
    AccessibilityRead<Value> result = AccessibilityRead<Value>::failed(AccessibilityError::cannotComplete);
    // The lambda writes to a local by reference, so it has to be called before run() returns, not
    // queued for later.
    m_focus.stallGuard().run(element.busName, [&] { result = read(accessibleOf(element)); });
    return result;
}

template<typename Value, typename Read>
AccessibilityRead<Value> AtspiAccessibilityReader::guardedText(const AccessibleElement& element, Read&& read)
{
    // The interface is fetched inside the guarded call as well, so that step is covered by the
    // stall guard along with the read itself.
    return guarded<Value>(element, [&read](AtspiAccessible* accessible) {
        const GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(accessible));
        if (!text)
            return AccessibilityRead<Value>::failed(AccessibilityError::attributeUnsupported);
        return read(text.get());
    });
}

AccessibilityRead<QRectF> AtspiAccessibilityReader::extents(const AccessibleElement& element)
{
    return guarded<QRectF>(element, [this](AtspiAccessible* accessible) {
        const GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(accessible));
        if (!component)
            return AccessibilityRead<QRectF>::failed(AccessibilityError::attributeUnsupported);
        GError* error = nullptr;
        const GMallocPtr<AtspiRect> rect(atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, &error));
        // Without a GError this is still the plain failure code, so only cannotComplete shows that
        // the call reported an error. It must be taken before g_clear_error(), which frees the
        // error and resets the pointer to null.
        const int code = errorCode(error);
        g_clear_error(&error);
        // A null rectangle without an error ends as failure, one with an error as cannotComplete.
        if (!rect || code == AccessibilityError::cannotComplete)
            return AccessibilityRead<QRectF>::failed(code);
        // With a ratio of 2, a rectangle at (200, 100) sized 300 by 50 becomes one at (100, 50)
        // sized 150 by 25.
        const double r = m_devicePixelRatio;
        return AccessibilityRead<QRectF> {QRectF(rect->x / r, rect->y / r, rect->width / r, rect->height / r)};
    });
}

AccessibilityRead<QPointF> AtspiAccessibilityReader::position(const AccessibleElement& element)
{
    // Reads the whole rectangle and keeps the corner. Asking for position and size separately
    // therefore makes two guarded calls, and the element may move between them.
    const AccessibilityRead<QRectF> frame = extents(element);
    return frame.value ? AccessibilityRead<QPointF> {frame.value->topLeft()}
                       : AccessibilityRead<QPointF>::failed(frame.error);
}

AccessibilityRead<QSizeF> AtspiAccessibilityReader::size(const AccessibleElement& element)
{
    const AccessibilityRead<QRectF> frame = extents(element);
    return frame.value ? AccessibilityRead<QSizeF> {frame.value->size()}
                       : AccessibilityRead<QSizeF>::failed(frame.error);
}

AccessibilityRead<QString> AtspiAccessibilityReader::role(const AccessibleElement& element)
{
    return guarded<QString>(element, [](AtspiAccessible* accessible) {
        GError* error = nullptr;
        const GMallocPtr<gchar> name(atspi_accessible_get_role_name(accessible, &error));
        const int code = errorCode(error);
        g_clear_error(&error);
        // An empty name is still a value; only null or a reported error fails.
        if (!name || code == AccessibilityError::cannotComplete)
            return AccessibilityRead<QString>::failed(code);
        return AccessibilityRead<QString> {QString::fromUtf8(name.get())};
    });
}

AccessibilityRead<TextRange> AtspiAccessibilityReader::selectedTextRange(const AccessibleElement& element)
{
    // Tries the first selection, then falls back to the caret, so a failure while reading the
    // selection does not fail the whole read.
    return guardedText<TextRange>(element, [](AtspiText* text) {
        GError* error = nullptr;
        const int selections = atspi_text_get_n_selections(text, &error);
        if (!error && selections > 0) {
            const GMallocPtr<AtspiRange> range(atspi_text_get_selection(text, 0, &error));
            if (range && !error) {
                // The two offsets may come in either order: 9 and 4 give a range starting at 4
                // with length 5, never a negative length.
                const qint64 start = std::min(range->start_offset, range->end_offset);
                const qint64 end = std::max(range->start_offset, range->end_offset);
                return AccessibilityRead<TextRange> {TextRange {start, end - start}};
            }
        }
        // An error left by the selection calls is dropped here, because a GError pointer must be
        // null when it is passed to the next call and the old error would otherwise be taken for
        // the caret's.
        g_clear_error(&error);
        // No selection: the caret, as an empty range.
        const int caret = atspi_text_get_caret_offset(text, &error);
        const int code = errorCode(error);
        g_clear_error(&error);
        // A negative offset fails even when no error was set. A caret at 7 gives the range {7, 0}.
        if (code == AccessibilityError::cannotComplete || caret < 0)
            return AccessibilityRead<TextRange>::failed(code);
        return AccessibilityRead<TextRange> {TextRange {caret, 0}};
    });
}

AccessibilityRead<qint64> AtspiAccessibilityReader::numberOfCharacters(const AccessibleElement& element)
{
    return guardedText<qint64>(element, [](AtspiText* text) {
        GError* error = nullptr;
        const int count = atspi_text_get_character_count(text, &error);
        const int code = errorCode(error);
        g_clear_error(&error);
        // A negative count is no length, so it fails with or without an error.
        if (code == AccessibilityError::cannotComplete || count < 0)
            return AccessibilityRead<qint64>::failed(code);
        return AccessibilityRead<qint64> {count};
    });
}

AccessibilityRead<QRectF> AtspiAccessibilityReader::boundsForCharacter(const AccessibleElement& element, qint64 index)
{
    // AT-SPI offsets are 32-bit: a larger one names no character.
    if (index < 0 || index > std::numeric_limits<gint>::max())
        return AccessibilityRead<QRectF>::failed(AccessibilityError::failure);
    // The index is known to fit a gint by now, so the cast below loses nothing. The rectangle is
    // scaled as in extents(), which keeps character and element bounds in the same units.
    return guardedText<QRectF>(element, [this, index](AtspiText* text) {
        GError* error = nullptr;
        const GMallocPtr<AtspiRect> rect(
            atspi_text_get_character_extents(text, gint(index), ATSPI_COORD_TYPE_SCREEN, &error));
        const int code = errorCode(error);
        g_clear_error(&error);
        if (!rect || code == AccessibilityError::cannotComplete)
            return AccessibilityRead<QRectF>::failed(code);
        const double r = m_devicePixelRatio;
        return AccessibilityRead<QRectF> {QRectF(rect->x / r, rect->y / r, rect->width / r, rect->height / r)};
    });
}

AccessibilityRead<QString> AtspiAccessibilityReader::character(const AccessibleElement& element, qint64 index)
{
    // The limit is one lower than in boundsForCharacter() because index + 1 is passed as the end
    // offset and must fit a gint too: 2147483646 is the last index accepted.
    if (index < 0 || index >= std::numeric_limits<gint>::max())
        return AccessibilityRead<QString>::failed(AccessibilityError::failure);
    return guardedText<QString>(element, [index](AtspiText* text) {
        GError* error = nullptr;
        // The end offset is exclusive, so index 4 asks for the text from 4 to 5.
        const GMallocPtr<gchar> characters(atspi_text_get_text(text, gint(index), gint(index + 1), &error));
        const int code = errorCode(error);
        g_clear_error(&error);
        if (!characters || code == AccessibilityError::cannotComplete)
            return AccessibilityRead<QString>::failed(code);
        // fromUtf8() copies the bytes, so the string stays valid once the buffer is freed on
        // return.
        return AccessibilityRead<QString> {QString::fromUtf8(characters.get())};
    });
}

AccessibilityRead<TextMarkerRange> AtspiAccessibilityReader::selectedTextMarkerRange(const AccessibleElement&)
{
    // Answered without touching the element or the stall guard. The code says that the attribute
    // is unsupported, which callers can tell apart from a read that failed.
    return AccessibilityRead<TextMarkerRange>::failed(AccessibilityError::attributeUnsupported);
}

AccessibilityRead<QRectF> AtspiAccessibilityReader::boundsForTextMarkerRange(const AccessibleElement&,
                                                                             const TextMarkerRange&)
{
    return AccessibilityRead<QRectF>::failed(AccessibilityError::attributeUnsupported);
}

void AtspiAccessibilityReader::announceAssistiveClient(qint32)
{
    // AT-SPI has no per-application switch. The desktop-wide one (org.a11y.Status)
    // outlives this app and changes every application, so it is left to the user.
}

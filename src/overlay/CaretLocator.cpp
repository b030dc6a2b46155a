/*
 * Finds the caret by going from the most exact source to the coarsest. mark() takes the focused
 * element and first tries the bounds of the characters around the selection's end, then the bounds
 * of the selected text marker range, and at last settles for the field's own frame. Answers from
 * the other application are checked for plausible sizes and places before use, and one that fails
 * the check counts as missing, so the next source gets its turn.
 */
#include "overlay/CaretLocator.h"

#include "platform/FocusedElement.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

double widestBelievable(const QRectF& character)
{
    // A character 10 high may be 24 wide, one 20 high may be 32 wide.
    return std::max(CaretLocator::widestCharacter, CaretLocator::widestCharacterPerHeight * character.height());
}

// The first code point of the text's last user-perceived character.
char32_t lastCharacterStart(const QString& text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.toEnd();
    // toPreviousBoundary() gives -1 when there is no boundary before, as in an empty text; the
    // maximum turns that into 0, and the function then returns 0, which is no line break. A
    // carriage return with its line feed is one grapheme, so the result is 0x0D.
    const qsizetype start = std::max<qsizetype>(0, graphemes.toPreviousBoundary());
    const QList<uint> codePoints = text.mid(start).toUcs4();
    return codePoints.isEmpty() ? 0 : char32_t(codePoints.first());
}

bool isLineBreak(char32_t c)
{
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace

CaretLocator::CaretLocator(FocusedElement& focus, AccessibilityReader& reader)
    : m_focus(focus)
    , m_reader(reader)
{
}

std::optional<CaretMark> CaretLocator::mark(qint32 processId)
{
    // Lives until the return and so spans all the reads below, including those in the helpers.
    const AccessibilityPass pass(m_reader);
    announceAssistiveClient(processId);
    const std::optional<Focus> focus = focusedElement(processId);
    if (!focus)
        return std::nullopt;
    // Read before the caret because both caret answers carry it and the marker's answer is checked
    // against it.
    const std::optional<QRectF> field = fieldRect(focus->element);
    if (const std::optional<QRectF> caret = caretRect(focus->element))
        return CaretMark::caretAt(*caret, field);
    if (const std::optional<QRectF> caret = markerCaretRect(focus->element, field))
        return CaretMark::caretAt(*caret, field);
    if (field)
        return CaretMark::fieldAt(*field);
    return std::nullopt;
}

void CaretLocator::announceAssistiveClient(qint32 processId)
{
    // One attempt per application and run, whatever came of it.
    if (m_announced.contains(processId))
        return;
    m_announced.insert(processId);
    m_reader.announceAssistiveClient(processId);
}

std::optional<CaretLocator::Focus> CaretLocator::focusedElement(qint32 processId)
{
    const AccessibilityPass pass(m_reader);
    if (std::optional<AccessibleElement> own = m_focus.focusedElement(processId))
        return Focus {*own, false};
    if (std::optional<AccessibleElement> desktop = m_reader.systemWideFocusedElement())
        return Focus {*desktop, true};
    return std::nullopt;
}

std::optional<QRectF> CaretLocator::fieldRect(const AccessibleElement& element)
{
    const AccessibilityRead<QPointF> position = m_reader.position(element);
    if (!position.value)
        return std::nullopt;
    const AccessibilityRead<QSizeF> size = m_reader.size(element);
    if (!size.value)
        return std::nullopt;
    const QRectF rect(*position.value, *size.value);
    // The limits themselves are excluded: a field exactly 20 wide is refused.
    if (rect.width() > minFieldWidth && rect.width() < maxFieldWidth && rect.height() > minFieldHeight
        && rect.height() < maxFieldHeight) {
        return rect;
    }
    return std::nullopt;
}

std::optional<qint64> CaretLocator::selectionCaretIndex(const AccessibleElement& element)
{
    // With nothing selected the length is 0 and the end is the caret itself; a selection at 5 of
    // length 3 gives 8.
    const AccessibilityRead<TextRange> range = m_reader.selectedTextRange(element);
    if (!range.value)
        return std::nullopt;
    qint64 end = 0;
    // An end past the integers is no place in any text.
    if (qAddOverflow(range.value->location, range.value->length, &end))
        return std::nullopt;
    return end;
}

std::optional<qint64> CaretLocator::characterCount(const AccessibleElement& element)
{
    return m_reader.numberOfCharacters(element).value;
}

std::optional<QRectF> CaretLocator::characterBounds(const AccessibleElement& element, qint64 index)
{
    if (index < 0)
        return std::nullopt;
    const std::optional<QRectF> bounds = m_reader.boundsForCharacter(element, index).value;
    if (!bounds || bounds->height() <= minCharacterHeight || bounds->height() >= maxCharacterHeight)
        return std::nullopt;
    // An origin at or before the top-left corner is what toolkits answer for "nowhere".
    if (bounds->x() <= 0 && bounds->y() <= 0)
        return std::nullopt;
    return bounds;
}

std::optional<QString> CaretLocator::character(const AccessibleElement& element, qint64 index)
{
    if (index < 0)
        return std::nullopt;
    return m_reader.character(element, index).value;
}

// Index n lies between characters n - 1 and n. In a text of 5 characters with the caret at 5 there
// is no next character, so the right edge of character 4 is used; with the caret at 2, the left
// edge of character 2 is tried first and the right edge of character 1 after it.
std::optional<QRectF> CaretLocator::caretRect(const AccessibleElement& element)
{
    const std::optional<qint64> index = selectionCaretIndex(element);
    if (!index)
        return std::nullopt;
    const qint64 idx = *index;
    // Another application's number: a negative one is no caret (and idx - 1 must not overflow).
    if (idx < 0)
        return std::nullopt;
    const std::optional<qint64> count = characterCount(element);

    // The left edge of the character after the caret.
    if (!count || idx < *count) {
        if (const std::optional<QRectF> next = characterBounds(element, idx);
            next && next->width() > narrowestNextCharacter && next->width() <= widestBelievable(*next)) {
            return QRectF(next->left(), next->top(), 0, next->height());
        }
    }

    const std::optional<QRectF> previous = characterBounds(element, idx == 0 ? 0 : idx - 1);
    if (!previous)
        return std::nullopt;
    // At the very start there is nothing before the caret, so the first character is asked for
    // again. Only its left edge counts here, so a width refused above does no harm.
    if (idx == 0)
        return QRectF(previous->left(), previous->top(), 0, previous->height());
    // The right edge of the character before it.
    if (previous->width() <= widestBelievable(*previous))
        return QRectF(previous->right(), previous->top(), 0, previous->height());
    // A line break is drawn as wide as the rest of its line: the caret starts the next one.
    if (const std::optional<QString> text = character(element, idx - 1);
        text && !text->isEmpty() && isLineBreak(lastCharacterStart(*text))) {
        // Takes the line break's own height for the new line, whose top is assumed to be the old
        // line's bottom.
        return QRectF(previous->left(), previous->bottom(), 0, previous->height());
    }
    return std::nullopt;
}

std::optional<QRectF> CaretLocator::markerCaretRect(const AccessibleElement& element,
                                                    const std::optional<QRectF>& field)
{
    const AccessibilityRead<TextMarkerRange> range = m_reader.selectedTextMarkerRange(element);
    if (!range.value)
        return std::nullopt;
    const std::optional<QRectF> bounds = m_reader.boundsForTextMarkerRange(element, *range.value).value;
    if (!bounds || (bounds->x() <= 0 && bounds->y() <= 0))
        return std::nullopt;
    // A marker range may come without a usable height: 4 or less becomes 17, while the top stays
    // as reported.
    const double height = bounds->height() > minCharacterHeight ? bounds->height() : markerFallbackHeight;
    if (field) {
        const QRectF within =
            field->adjusted(-markerFieldMargin, -markerFieldMargin, markerFieldMargin, markerFieldMargin);
        // Tests the point at the right edge, halfway down. For a field from x = 100 to 300, a
        // caret at 303 passes and one at 306 is refused. Without a known field this check is left
        // out.
        if (!within.contains(QPointF(bounds->right(), bounds->center().y())))
            return std::nullopt;
    }
    return QRectF(bounds->right(), bounds->top(), 0, height);
}

/*
 * Answers accessibility reads from scripts held per element, without another application running.
 * Each element read first logs its name in `calls`, then takes its answer from script(), so failed
 * reads are logged too. The focused element, the passes and the announcements are kept apart from
 * the scripts.
 */
#include "platform/fake/FakeAccessibilityReader.h"

using namespace Qt::StringLiterals;

FakeAccessibilityReader::Script& FakeAccessibilityReader::script(const AccessibleElement& element)
{
    // The key joins both parts with a space, so equal paths on different buses stay apart.
    // operator[] inserts a missing script, which may rehash: don't hold the returned reference
    // while another element is looked up for the first time.
    return m_scripts[element.busName + u' ' + element.objectPath];
}

void FakeAccessibilityReader::beginPass()
{
    // Only the outermost begin counts: begin, begin, end, end leaves passes at 1 and openPasses at
    // 0.
    if (openPasses++ == 0)
        ++passes;
}

void FakeAccessibilityReader::endPass()
{
    --openPasses;
}

std::optional<AccessibleElement> FakeAccessibilityReader::systemWideFocusedElement()
{
    calls << u"systemWide"_s;
    return systemWide;
}

AccessibilityRead<QPointF> FakeAccessibilityReader::position(const AccessibleElement& element)
{
    calls << u"position"_s;
    return script(element).position;
}

AccessibilityRead<QSizeF> FakeAccessibilityReader::size(const AccessibleElement& element)
{
    calls << u"size"_s;
    return script(element).size;
}

AccessibilityRead<QString> FakeAccessibilityReader::role(const AccessibleElement& element)
{
    calls << u"role"_s;
    return script(element).role;
}

AccessibilityRead<TextRange> FakeAccessibilityReader::selectedTextRange(const AccessibleElement& element)
{
    calls << u"selection"_s;
    return script(element).selection;
}

AccessibilityRead<qint64> FakeAccessibilityReader::numberOfCharacters(const AccessibleElement& element)
{
    calls << u"count"_s;
    return script(element).count;
}

AccessibilityRead<QRectF> FakeAccessibilityReader::boundsForCharacter(const AccessibleElement& element, qint64 index)
{
    calls << u"bounds %1"_s.arg(index);
    const Script& s = script(element);
    // Checked first because value() would turn a missing index into an empty rectangle that reads
    // as a success.
    if (!s.bounds.contains(index))
        return failedRead<QRectF>();
    return {s.bounds.value(index)};
}

AccessibilityRead<QString> FakeAccessibilityReader::character(const AccessibleElement& element, qint64 index)
{
    calls << u"character %1"_s.arg(index);
    const Script& s = script(element);
    // A character scripted as an empty string is still a successful read; only a missing index
    // fails.
    if (!s.characters.contains(index))
        return failedRead<QString>();
    return {s.characters.value(index)};
}

AccessibilityRead<TextMarkerRange> FakeAccessibilityReader::selectedTextMarkerRange(const AccessibleElement& element)
{
    calls << u"marker"_s;
    return script(element).marker;
}

AccessibilityRead<QRectF> FakeAccessibilityReader::boundsForTextMarkerRange(const AccessibleElement& element,
                                                                            const TextMarkerRange&)
{
    calls << u"markerBounds"_s;
    return script(element).markerBounds;
}

void FakeAccessibilityReader::announceAssistiveClient(qint32 processId)
{
    announcements << processId;
}

/*
 * Answers focus and selection questions from two hashes that tests fill, one keyed by process id
 * and one by a string made from the element's bus name and path.
 */
#include "platform/fake/FakeFocusedElement.h"

namespace {

QString keyOf(const AccessibleElement& element)
{
    // The space keeps the parts apart: ":1.1" and "/a" give ":1.1 /a".
    return element.busName + QLatin1Char(' ') + element.objectPath;
}

} // namespace

AccessibleElement FakeFocusedElement::element(const QString& objectPath, const QString& busName)
{
    return {busName, objectPath, nullptr};
}

void FakeFocusedElement::setFocused(qint32 processId, std::optional<AccessibleElement> element)
{
    m_focused.insert(processId, std::move(element));
}

void FakeFocusedElement::setSelection(const AccessibleElement& element, TextSelectionState state)
{
    m_selections.insert(keyOf(element), state);
}

std::optional<AccessibleElement> FakeFocusedElement::focusedElement(qint32 processId)
{
    // A process that was never set gives an empty optional, just like one set to have no focus.
    return m_focused.value(processId);
}

TextSelectionState FakeFocusedElement::selectionState(const AccessibleElement& element)
{
    return m_selections.value(keyOf(element), TextSelectionState::noSelection);
}

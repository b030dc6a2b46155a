#pragma once

#include "platform/FocusedElement.h"

#include <QHash>

// Focused elements and their selections as the test sets them.
class FakeFocusedElement final : public FocusedElement
{
public:
    // An element value for tests; equal to another made with the same path and bus.
    static AccessibleElement element(const QString& objectPath, const QString& busName = QStringLiteral(":1.1"));

    void setFocused(qint32 processId, std::optional<AccessibleElement> element);
    void setSelection(const AccessibleElement& element, TextSelectionState state);

    std::optional<AccessibleElement> focusedElement(qint32 processId) override;
    TextSelectionState selectionState(const AccessibleElement& element) override;

private:
    QHash<qint32, std::optional<AccessibleElement>> m_focused;
    QHash<QString, TextSelectionState> m_selections;
};

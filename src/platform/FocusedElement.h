#pragma once

#include <QString>

#include <memory>
#include <optional>

// A user-interface element of another application, as its accessibility interface
// exposes it. Equal when it is the same element: same bus name, same object path.
struct AccessibleElement
{
    QString busName;
    QString objectPath;
    // The backend's own reference to the element; shared by copies.
    std::shared_ptr<void> handle;

    friend bool operator==(const AccessibleElement& a, const AccessibleElement& b)
    {
        return a.busName == b.busName && a.objectPath == b.objectPath;
    }
};

// What the focused element says about its selection.
enum class TextSelectionState {
    // A caret without selected text.
    noSelection,
    // Some text is selected.
    hasSelection,
    // The element does not tell (no text interface, or it did not answer in time).
    unknown,
};

// The element that has the keyboard focus inside another application, and its
// selection.
class FocusedElement
{
public:
    virtual ~FocusedElement() = default;

    // Nothing when the application exposes no accessibility tree or no element has focus.
    virtual std::optional<AccessibleElement> focusedElement(qint32 processId) = 0;
    virtual TextSelectionState selectionState(const AccessibleElement& element) = 0;
};

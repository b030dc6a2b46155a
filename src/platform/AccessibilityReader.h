#pragma once

#include "platform/FocusedElement.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

// Why a read gave nothing. The numbers are those the caret probe log has always
// written, so its lines compare across versions.
namespace AccessibilityError {
inline constexpr int success = 0;
inline constexpr int failure = -25200;
inline constexpr int cannotComplete = -25204;
inline constexpr int attributeUnsupported = -25205;
inline constexpr int noValue = -25212;
} // namespace AccessibilityError

// One read of an element: a value, or the error code that explains its absence
// (`success` with no value: the element answered, but with nothing).
template<typename Value>
struct AccessibilityRead
{
    std::optional<Value> value;
    int error = AccessibilityError::success;

    static AccessibilityRead failed(int code) { return {std::nullopt, code}; }
};

// A text range in characters (code points): where it starts and how long it is.
struct TextRange
{
    qint64 location = 0;
    qint64 length = 0;
};

// An opaque range between two text markers, as some toolkits hand them out.
struct TextMarkerRange
{
    std::shared_ptr<void> handle;
};

// What the caret locator and the caret probe read of another application's
// focused element: its frame, its text and caret, in the desktop's coordinates
// (y downwards). Every read is bounded in time; an application that did not
// answer in time during one pass is not asked again in that pass.
class AccessibilityReader
{
public:
    virtual ~AccessibilityReader() = default;

    // A pass groups the reads of one look at the caret; passes may nest, the
    // outermost one counts.
    virtual void beginPass() = 0;
    virtual void endPass() = 0;

    // The element focused anywhere on the desktop, whichever application it is in.
    virtual std::optional<AccessibleElement> systemWideFocusedElement() = 0;

    virtual AccessibilityRead<QPointF> position(const AccessibleElement& element) = 0;
    virtual AccessibilityRead<QSizeF> size(const AccessibleElement& element) = 0;
    virtual AccessibilityRead<QString> role(const AccessibleElement& element) = 0;
    // The selection, else the caret as a range of length 0.
    virtual AccessibilityRead<TextRange> selectedTextRange(const AccessibleElement& element) = 0;
    virtual AccessibilityRead<qint64> numberOfCharacters(const AccessibleElement& element) = 0;
    // The bounds of the one character at `index`, and its text.
    virtual AccessibilityRead<QRectF> boundsForCharacter(const AccessibleElement& element, qint64 index) = 0;
    virtual AccessibilityRead<QString> character(const AccessibleElement& element, qint64 index) = 0;
    virtual AccessibilityRead<TextMarkerRange> selectedTextMarkerRange(const AccessibleElement& element) = 0;
    virtual AccessibilityRead<QRectF> boundsForTextMarkerRange(const AccessibleElement& element,
                                                               const TextMarkerRange& range) = 0;

    // Tells the application that an assistive client now reads it, where the
    // platform lets one application switch another's accessibility on.
    virtual void announceAssistiveClient(qint32 processId) = 0;
};

// Holds a pass open for the life of a scope.
class AccessibilityPass
{
public:
    explicit AccessibilityPass(AccessibilityReader& reader)
        : m_reader(reader)
    {
        m_reader.beginPass();
    }
    ~AccessibilityPass() { m_reader.endPass(); }
    AccessibilityPass(const AccessibilityPass&) = delete;
    AccessibilityPass& operator=(const AccessibilityPass&) = delete;

private:
    AccessibilityReader& m_reader;
};

#pragma once

#include "overlay/CaretMark.h"
#include "platform/AccessibilityReader.h"

#include <QSet>

#include <optional>

class FocusedElement;

// Where, on screen, the text caret of an application's focused field is. It reads
// only through the accessibility interface, keeps no state but the applications
// it announced itself to, and never fails loudly: a read that fails or comes too
// late makes the answer smaller (caret, then field, then nothing). Main thread.
class CaretLocator
{
public:
    // Fields outside these bounds (a whole document, a sliver) are not fields.
    static constexpr double minFieldWidth = 20, maxFieldWidth = 1600;
    static constexpr double minFieldHeight = 8, maxFieldHeight = 320;
    static constexpr double minCharacterHeight = 4, maxCharacterHeight = 200;
    // A character is believable up to max(24, 1.6 × its height) wide...
    static constexpr double widestCharacter = 24, widestCharacterPerHeight = 1.6;
    // ...and, after the caret, more than this wide.
    static constexpr double narrowestNextCharacter = 0.5;
    static constexpr double markerFallbackHeight = 17;
    static constexpr double markerFieldMargin = 4;

    struct Focus
    {
        AccessibleElement element;
        // The application named none; this one came from the whole desktop.
        bool systemWide = false;
    };

    CaretLocator(FocusedElement& focus, AccessibilityReader& reader);

    std::optional<CaretMark> mark(qint32 processId);
    // The application's focused element, else the desktop's.
    std::optional<Focus> focusedElement(qint32 processId);
    // The end of the element's selection.
    std::optional<qint64> selectionCaretIndex(const AccessibleElement& element);
    // One character's bounds when they are believable.
    std::optional<QRectF> characterBounds(const AccessibleElement& element, qint64 index);

    const QSet<qint32>& accessibilityAnnounced() const { return m_announced; }

private:
    void announceAssistiveClient(qint32 processId);
    std::optional<QRectF> fieldRect(const AccessibleElement& element);
    std::optional<qint64> characterCount(const AccessibleElement& element);
    std::optional<QString> character(const AccessibleElement& element, qint64 index);
    std::optional<QRectF> caretRect(const AccessibleElement& element);
    std::optional<QRectF> markerCaretRect(const AccessibleElement& element, const std::optional<QRectF>& field);

    FocusedElement& m_focus;
    AccessibilityReader& m_reader;
    QSet<qint32> m_announced;
};

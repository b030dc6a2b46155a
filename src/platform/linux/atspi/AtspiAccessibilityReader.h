#pragma once

#include "platform/AccessibilityReader.h"

class AtspiFocusedElement;

// The focused field's frame, text and caret through AT-SPI. Offsets count code
// points, as AT-SPI does; rectangles are the X screen's pixels divided by the
// device-pixel ratio, so they are the desktop's coordinates. Text markers do not
// exist here (they answer "unsupported"), nor does a switch that turns one
// application's accessibility on: the announcement does nothing.
class AtspiAccessibilityReader final : public AccessibilityReader
{
public:
    AtspiAccessibilityReader(AtspiFocusedElement& focus, double devicePixelRatio = 1.0);

    void beginPass() override;
    void endPass() override;
    std::optional<AccessibleElement> systemWideFocusedElement() override;
    AccessibilityRead<QPointF> position(const AccessibleElement& element) override;
    AccessibilityRead<QSizeF> size(const AccessibleElement& element) override;
    AccessibilityRead<QString> role(const AccessibleElement& element) override;
    AccessibilityRead<TextRange> selectedTextRange(const AccessibleElement& element) override;
    AccessibilityRead<qint64> numberOfCharacters(const AccessibleElement& element) override;
    AccessibilityRead<QRectF> boundsForCharacter(const AccessibleElement& element, qint64 index) override;
    AccessibilityRead<QString> character(const AccessibleElement& element, qint64 index) override;
    AccessibilityRead<TextMarkerRange> selectedTextMarkerRange(const AccessibleElement& element) override;
    AccessibilityRead<QRectF> boundsForTextMarkerRange(const AccessibleElement& element,
                                                       const TextMarkerRange& range) override;
    void announceAssistiveClient(qint32 processId) override;

private:
    // Runs `read` through the stall guard; a read that was not run could not complete.
    template<typename Value, typename Read>
    AccessibilityRead<Value> guarded(const AccessibleElement& element, Read&& read);
    // A guarded read of the element's text interface; "unsupported" without one.
    template<typename Value, typename Read>
    AccessibilityRead<Value> guardedText(const AccessibleElement& element, Read&& read);
    AccessibilityRead<QRectF> extents(const AccessibleElement& element);

    AtspiFocusedElement& m_focus;
    double m_devicePixelRatio;
};

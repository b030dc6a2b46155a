#pragma once

#include "platform/AccessibilityReader.h"

#include <QHash>
#include <QMap>
#include <QStringList>

// Another application's elements as the test scripts them. An element answers
// what its script holds; anything left unscripted fails with `failure`, and text
// markers are unsupported unless scripted. Every read is logged by name.
class FakeAccessibilityReader final : public AccessibilityReader
{
public:
    struct Script
    {
        AccessibilityRead<QPointF> position = failedRead<QPointF>();
        AccessibilityRead<QSizeF> size = failedRead<QSizeF>();
        AccessibilityRead<QString> role = failedRead<QString>();
        AccessibilityRead<TextRange> selection = failedRead<TextRange>();
        AccessibilityRead<qint64> count = failedRead<qint64>();
        // Per character index; a missing index fails.
        QMap<qint64, QRectF> bounds;
        QMap<qint64, QString> characters;
        AccessibilityRead<TextMarkerRange> marker =
            AccessibilityRead<TextMarkerRange>::failed(AccessibilityError::attributeUnsupported);
        AccessibilityRead<QRectF> markerBounds = failedRead<QRectF>();

        // The field's frame in one go.
        void setFrame(const QRectF& frame)
        {
            position = {frame.topLeft()};
            size = {frame.size()};
        }
    };

    template<typename Value>
    static AccessibilityRead<Value> failedRead()
    {
        return AccessibilityRead<Value>::failed(AccessibilityError::failure);
    }

    // The script of `element`, made empty on first use.
    Script& script(const AccessibleElement& element);

    std::optional<AccessibleElement> systemWide;
    // Every read so far, e.g. "position", "bounds 3", "marker".
    QStringList calls;
    QList<qint32> announcements;
    int passes = 0;
    int openPasses = 0;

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
    QHash<QString, Script> m_scripts;
};

#pragma once

#include <QFont>
#include <QString>

// The three faces every view asks for by name, and the one line-spacing rule.
// Sizes are in points, which are device-independent pixels here. The faces
// themselves are registered by FontRegistrar.
class TamsoType
{
public:
    TamsoType() = delete;

    static const QString sansFamily;
    static const QString monoFamily;
    static const QString displayFamily;

    // Body, labels and buttons; the weight is always set.
    static QFont sans(qreal size, QFont::Weight weight = QFont::Normal);
    // Eyebrows, tags and numbers; the weight is set only when it is not regular.
    static QFont mono(qreal size, QFont::Weight weight = QFont::Normal);
    // Small mono labels and clocks, regular, spaced by `tracking` points.
    static QFont monoTracked(qreal size, qreal tracking);
    // Headlines and section titles; never weighted.
    static QFont display(qreal size);

    // Qt draws every face at a whole number of pixels, 10.5 at 11. The factor
    // from the size Qt draws `font` at to the size it asks for (1 for whole
    // sizes): text drawn and measured under this scale has the exact size.
    static qreal renderScale(const QFont& font);

    // The extra spacing between lines that puts lines of `face` at `size`
    // `size × ratio` apart; 0 rather than negative. A face that is not
    // installed counts as 1.2 × size high.
    static qreal lineSpacing(qreal size, qreal ratio, const QString& face);

    // Whether the font database holds `face` or a substitute of it. Qt
    // silently substitutes unknown families, so a QFont resolving says nothing.
    static bool faceExists(const QString& face);
};

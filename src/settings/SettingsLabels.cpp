/*
 * Sets the font and line spacing first and the colour last, then hands the label back for the
 * caller to lay out. Row labels start from the shared plain-label builder, help texts from a
 * TamsoLabel.
 */
#include "settings/SettingsLabels.h"

#include "design/TamsoLabel.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"
#include "design/TextColour.h"
#include "design/WidgetBuilders.h"

#include <QLabel>

namespace SettingsLabels {

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    QLabel* label = WidgetBuilders::plainLabel(text, parent);
    label->setFont(TamsoType::sans(13));
    setTextColour(*label, TamsoPalette::ink());
    return label;
}

TamsoLabel* helpText(const QString& text, QWidget* parent)
{
    auto* label = new TamsoLabel(text, parent);
    label->tamsoLeading(12, 1.5);
    setTextColour(*label, TamsoPalette::alpha48());
    return label;
}

} // namespace SettingsLabels

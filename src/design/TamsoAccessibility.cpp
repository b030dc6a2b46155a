/*
 * Supplies Qt with accessible interfaces for the kit's widgets through one factory, chosen by a
 * property on the widget first and by class name second. Hiding a widget sets that property and
 * discards the interface it already has, so that the factory is asked again.
 */
#include "design/TamsoAccessibility.h"

#include "design/DecorationAccessible.h"
#include "design/ScrambleText.h"
#include "design/StaticTextAccessible.h"
#include "design/TamsoHeadline.h"
#include "design/TamsoLabel.h"
#include "design/TamsoSegmentedControl.h"
#include "design/TamsoSegmentedControlAccessible.h"
#include "design/TamsoSwitch.h"
#include "design/TamsoSwitchAccessible.h"

#include <QAccessible>
#include <QWidget>

namespace {

constexpr const char* decorativeProperty = "tamsoDecorative";

// Qt asks with the object's own class name and then those of its base classes, so a subclass is
// matched as well. Returning null leaves the object to other factories and Qt's defaults.
QAccessibleInterface* tamsoAccessibleFactory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // Comes before the class names, so that a hidden widget of a known kind is not given its usual
    // interface.
    if (widget->property(decorativeProperty).toBool())
        return new DecorationAccessible(widget);
    if (className == QLatin1String("TamsoSegmentedControl"))
        return new TamsoSegmentedControlAccessible(static_cast<TamsoSegmentedControl*>(widget));
    if (className == QLatin1String("ScrambleText")) {
        auto* text = static_cast<ScrambleText*>(widget);
        // The function reads the text on each call, so later changes need no new interface.
        return new StaticTextAccessible(widget, [text] { return text->text(); });
    }
    if (className == QLatin1String("TamsoHeadline")) {
        auto* headline = static_cast<TamsoHeadline*>(widget);
        return new StaticTextAccessible(widget, [headline] { return headline->label(); });
    }
    if (className == QLatin1String("TamsoLabel")) {
        auto* label = static_cast<TamsoLabel*>(widget);
        return new StaticTextAccessible(widget, [label] { return label->text(); });
    }
    if (className == QLatin1String("TamsoSwitch"))
        return new TamsoSwitchAccessible(static_cast<TamsoSwitch*>(widget));
    return nullptr;
}

} // namespace

void installTamsoAccessibility()
{
    // The static initialiser runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(tamsoAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void announceNameChange(QWidget& widget)
{
    QAccessibleEvent event(&widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void hideFromAssistiveTools(QWidget& widget)
{
    installTamsoAccessibility();
    // Set before the old interface is dropped: one created in between would otherwise be the
    // ordinary kind and stay cached.
    widget.setProperty(decorativeProperty, true);
    // An interface made earlier stays cached (a label makes one as soon as its
    // text is set): drop it, so the next question gets the hidden one.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

/*
 * Marks widgets with a dynamic property and gives the marked ones an accessible interface that
 * reports them as invisible. The mark is what the factory looks for when Qt asks for a widget's
 * interface; unmarked widgets keep their usual one.
 */
#include "design/AccessibilityHiding.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace {

constexpr char hiddenProperty[] = "tamsoHiddenFromAccessibility";

// Reported as invisible, with no text: screen readers skip what is not showing.
class HiddenAccessible final : public QAccessibleWidget
{
public:
    explicit HiddenAccessible(QWidget* widget)
        : QAccessibleWidget(widget)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }

    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* hiddenInterface(const QString&, QObject* object)
{
    // Null lets Qt go on to its other factories, so objects without the mark are unaffected.
    if (!object || !object->isWidgetType() || !object->property(hiddenProperty).toBool())
        return nullptr;
    return new HiddenAccessible(static_cast<QWidget*>(object));
}

} // namespace

void hideFromAccessibility(QWidget& widget)
{
    // The factory serves the whole application, so the static installs it once, on the first call,
    // however many widgets are hidden.
    static const bool installed = [] {
        QAccessible::installFactory(hiddenInterface);
        return true;
    }();
    Q_UNUSED(installed);
    widget.setProperty(hiddenProperty, true);
}

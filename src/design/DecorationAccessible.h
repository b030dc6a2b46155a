#pragma once

#include <QAccessibleWidget>

// What assistive tools see of a decorative widget: an invisible graphic with
// no name, description, action or children, which screen readers pass over.
class DecorationAccessible : public QAccessibleWidget
{
public:
    explicit DecorationAccessible(QWidget* widget);

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;
    // What a decoration holds is decoration too.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
};

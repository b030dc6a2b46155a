#pragma once

#include <QAccessible>
#include <QPointer>

class TamsoSegmentedControl;

// One segment as assistive tools see it: a tab named by its label, selected
// while its value is the selection; pressing it asks for that value, as a tap
// does.
class TamsoSegmentAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TamsoSegmentAccessible(TamsoSegmentedControl* control, int index);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TamsoSegmentedControl> m_control;
    int m_index;
};

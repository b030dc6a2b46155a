#pragma once

#include <QAccessibleWidget>

class TamsoSwitch;

// The switch as assistive tools see it: a check box, checked while on. Its
// toggle asks the caller, as a click does; Qt's own button interface would
// flip the checked state behind the caller's back.
class TamsoSwitchAccessible : public QAccessibleWidget
{
public:
    explicit TamsoSwitchAccessible(TamsoSwitch* control);

    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    TamsoSwitch* control() const;
};

#pragma once

#include <QAccessibleWidget>

#include <functional>

// A widget that paints its own text, read by assistive tools as that text:
// the real one, whatever frame an animation shows.
class StaticTextAccessible : public QAccessibleWidget
{
public:
    StaticTextAccessible(QWidget* widget, std::function<QString()> text);

    QString text(QAccessible::Text kind) const override;

private:
    std::function<QString()> m_text;
};

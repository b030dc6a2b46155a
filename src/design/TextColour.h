#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

// Gives `widget`'s text `colour` in every state, the disabled one included.
inline void setTextColour(QWidget& widget, const QColor& colour)
{
    QPalette colours = widget.palette();
    colours.setColor(QPalette::WindowText, colour);
    widget.setPalette(colours);
}

#pragma once

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

// Pointer events sent straight to a widget, so no window has to be shown; a
// disabled widget refuses them as it would real ones.
namespace ControlEvents {

inline void sendMouse(QWidget& widget, QEvent::Type type, const QPointF& position)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, position, widget.mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

inline void press(QWidget& widget, const QPointF& position)
{
    sendMouse(widget, QEvent::MouseButtonPress, position);
}

inline void release(QWidget& widget, const QPointF& position)
{
    sendMouse(widget, QEvent::MouseButtonRelease, position);
}

inline void click(QWidget& widget, const QPointF& position)
{
    press(widget, position);
    release(widget, position);
}

inline void enter(QWidget& widget)
{
    const QPointF centre = QRectF(widget.rect()).center();
    QEnterEvent event(centre, centre, widget.mapToGlobal(centre));
    QCoreApplication::sendEvent(&widget, &event);
}

} // namespace ControlEvents

/*
 * Answers from Qt's tracked button state, not a fresh system query.
 */
#include "platform/linux/desktop/QtPointerState.h"

#include <QGuiApplication>

bool QtPointerState::isLeftButtonPressed() const
{
    return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
}

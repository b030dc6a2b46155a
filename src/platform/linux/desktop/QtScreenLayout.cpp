/*
 * Lists the full and available geometry of each screen with the primary one first, then the others
 * in Qt's order. Without a primary screen nothing is skipped.
 */
#include "platform/linux/desktop/QtScreenLayout.h"

#include <QGuiApplication>
#include <QScreen>

QList<ScreenGeometry> QtScreenLayout::screens() const
{
    QList<ScreenGeometry> layout;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        layout.append({primary->geometry(), primary->availableGeometry()});
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            layout.append({screen->geometry(), screen->availableGeometry()});
    }
    return layout;
}

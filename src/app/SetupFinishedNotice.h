#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TrayMessages;
class TrayPresence;

// Finishing onboarding closes its window. On a desktop with a tray the app's
// icon then shows that it runs and holds its menu; where there is none, one
// desktop notification (through the tray messages, which send it there) tells
// the shortcut in use and that the menu's actions are the launcher's actions
// of the app's desktop entry.
class SetupFinishedNotice
{
public:
    // The key caps of the global shortcut registered now; none when no
    // shortcut is registered.
    using Shortcut = std::function<QStringList()>;

    SetupFinishedNotice(const TrayPresence& tray, TrayMessages& messages, Shortcut shortcut);

    // "Finish setup" was pressed.
    void setupFinished();

    // What the notification says for a shortcut of these key caps.
    static QString text(const QStringList& shortcut);

private:
    const TrayPresence& m_tray;
    TrayMessages& m_messages;
    Shortcut m_shortcut;
};

/*
 * Posts a closing message for onboarding when the tray is known to be absent, asking for the key
 * caps only at that moment.
 */
#include "app/SetupFinishedNotice.h"

#include "app/TrayMessages.h"
#include "app/TrayPresence.h"
#include "app/TrayTexts.h"

#include <utility>

SetupFinishedNotice::SetupFinishedNotice(const TrayPresence& tray, TrayMessages& messages, Shortcut shortcut)
    : m_tray(tray)
    , m_messages(messages)
    , m_shortcut(std::move(shortcut))
{
}

void SetupFinishedNotice::setupFinished()
{
    // A tray not known yet is left to show itself.
    if (!m_tray.isKnown() || m_tray.isAvailable())
        return;
    // An unset callback counts as no shortcut, since calling an empty std::function would throw.
    m_messages.post(text(m_shortcut ? m_shortcut() : QStringList()));
}

QString SetupFinishedNotice::text(const QStringList& shortcut)
{
    const QString actions = TrayTexts::menuInTheLauncher.toString();
    if (shortcut.isEmpty())
        return TrayTexts::setupFinishedWithoutShortcut.toString().arg(actions);
    // Ctrl and Space become "Ctrl+Space". Both values go into one arg() call, so a percent sign in
    // a key cap is not taken for a placeholder.
    return TrayTexts::setupFinished.toString().arg(shortcut.join(u'+'), actions);
}

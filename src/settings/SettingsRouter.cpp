/*
 * Stores the tab before announcing it, so listeners read the new one.
 */
#include "settings/SettingsRouter.h"

SettingsRouter::SettingsRouter(QObject* parent)
    : QObject(parent)
{
}

SettingsRouter::~SettingsRouter() = default;

void SettingsRouter::setTab(SettingsTab tab)
{
    m_tab = tab;
    emit tabChanged();
}

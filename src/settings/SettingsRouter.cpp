#include "settings/SettingsRouter.h"

namespace {

SettingsRouter* sharedRouter = nullptr;

} // namespace

SettingsRouter::SettingsRouter(QObject* parent)
    : QObject(parent)
{
}

SettingsRouter::~SettingsRouter()
{
    if (sharedRouter == this)
        sharedRouter = nullptr;
}

SettingsRouter& SettingsRouter::shared()
{
    Q_ASSERT_X(sharedRouter, "SettingsRouter::shared", "the composition root has not registered the router");
    return *sharedRouter;
}

void SettingsRouter::setShared(SettingsRouter* router)
{
    sharedRouter = router;
}

void SettingsRouter::setTab(SettingsTab tab)
{
    m_tab = tab;
    emit tabChanged();
}

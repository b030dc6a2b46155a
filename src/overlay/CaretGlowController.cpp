#include "overlay/CaretGlowController.h"

#include "app/SettingsStore.h"

namespace {

CaretGlowController* sharedGlow = nullptr;

} // namespace

CaretGlowController::CaretGlowController(const SettingsStore& settings)
    : m_settings(settings)
{
}

CaretGlowController::~CaretGlowController()
{
    if (sharedGlow == this)
        sharedGlow = nullptr;
}

CaretGlowController& CaretGlowController::shared()
{
    Q_ASSERT_X(sharedGlow, "CaretGlowController::shared", "the composition root has not registered the glow");
    return *sharedGlow;
}

void CaretGlowController::setShared(CaretGlowController* glow)
{
    sharedGlow = glow;
}

void CaretGlowController::start()
{
    if (!m_settings.caretGlow() || !m_settings.autoInsert())
        return;
    stop();
    m_isRunning = true;
    m_lastSpoke = distantPast();
    m_hasSpoken = false;
}

void CaretGlowController::stop()
{
    m_isRunning = false;
}

QDateTime CaretGlowController::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

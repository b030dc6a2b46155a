#include "overlay/CaretGlowController.h"

#include "core/SettingsStore.h"

CaretGlowController::CaretGlowController(const SettingsStore& settings)
    : m_settings(settings)
{
}

CaretGlowController::~CaretGlowController() = default;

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

/*
 * Stores what the caret glow is drawn from. A setter writes its field before it emits that field's
 * signal, so a connected slot that reads the model back already finds the new value.
 */
#include "overlay/CaretGlowModel.h"

void CaretGlowModel::setKind(const CaretGlowKind& kind)
{
    m_kind = kind;
    emit kindChanged();
}

void CaretGlowModel::setActive(bool active)
{
    m_active = active;
    emit activeChanged();
}

void CaretGlowModel::setSpeaking(bool speaking)
{
    m_speaking = speaking;
    emit speakingChanged();
}

void CaretGlowModel::setPulse(double pulse)
{
    m_pulse = pulse;
    emit pulseChanged();
}

void CaretGlowModel::setPresent(bool present)
{
    m_present = present;
    emit presentChanged();
}

void CaretGlowModel::setFlash(double flash)
{
    m_flash = flash;
    emit flashChanged();
}

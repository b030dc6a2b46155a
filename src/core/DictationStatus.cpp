/*
 * Builds the Failed status with its message and tells active kinds from resting ones.
 */
#include "core/DictationStatus.h"

DictationStatus DictationStatus::failed(QString message)
{
    DictationStatus status(Failed);
    status.m_message = std::move(message);
    return status;
}

bool DictationStatus::isActive() const
{
    return m_kind == Preparing || m_kind == Listening || m_kind == Finishing;
}

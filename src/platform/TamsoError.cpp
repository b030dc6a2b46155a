/*
 * Converts the text once, so what() can return a pointer without allocating.
 */
#include "platform/TamsoError.h"

TamsoError::TamsoError(QString description)
    : m_description(std::move(description))
    , m_utf8(m_description.toUtf8())
{
}

const char* TamsoError::what() const noexcept
{
    return m_utf8.constData();
}

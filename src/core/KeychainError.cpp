/*
 * Builds the error's description once, at construction; the status is kept beside it for callers
 * that need the number.
 */
#include "core/KeychainError.h"

using namespace Qt::StringLiterals;

namespace {

QString describe(qint32 status, const QString& systemMessage)
{
    if (!systemMessage.isEmpty())
        return systemMessage;
    return u"Keychain error %1"_s.arg(status);
}

} // namespace

KeychainError::KeychainError(qint32 status, QString systemMessage)
    : TamsoError(describe(status, systemMessage))
    , m_status(status)
{
}

// Delegates, so both constructors choose the description by the same rule.
KeychainError::KeychainError(const SecretStatus& status)
    : KeychainError(status.code, status.message)
{
}

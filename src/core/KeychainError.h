#pragma once

#include "platform/SecretStore.h"
#include "platform/TamsoError.h"

// A keychain operation that failed, with the keychain's status. Its description
// is the system's message, or "Keychain error " and the status when there is none.
class KeychainError : public TamsoError
{
public:
    explicit KeychainError(qint32 status, QString systemMessage = {});
    explicit KeychainError(const SecretStatus& status);

    qint32 status() const { return m_status; }

private:
    qint32 m_status;
};

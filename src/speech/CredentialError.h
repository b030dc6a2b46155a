#pragma once

#include "platform/TamsoError.h"

// Why no temporary speech credential could be minted.
class CredentialError : public TamsoError
{
public:
    enum class Kind {
        Rejected, // the service refused; the description is its message
        MissingCredential,
        InvalidEndpoint,
        InvalidResponse,
    };

    // `message` may be empty: some refusals are explained elsewhere.
    static CredentialError rejected(QString message);
    static CredentialError missingCredential();
    static CredentialError invalidEndpoint();
    static CredentialError invalidResponse();

    Kind kind() const { return m_kind; }

private:
    CredentialError(Kind kind, QString description);

    Kind m_kind;
};

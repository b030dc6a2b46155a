/*
 * Pairs each kind of credential failure with its text in named factories over a private
 * constructor; a refusal brings its own text, while the other three take fixed ones from
 * SpeechTexts.
 */
#include "speech/CredentialError.h"

#include "speech/SpeechTexts.h"

CredentialError::CredentialError(Kind kind, QString description)
    : TamsoError(std::move(description))
    , m_kind(kind)
{
}

CredentialError CredentialError::rejected(QString message)
{
    return CredentialError(Kind::Rejected, std::move(message));
}

CredentialError CredentialError::missingCredential()
{
    return CredentialError(Kind::MissingCredential, SpeechTexts::missingCredential.toString());
}

CredentialError CredentialError::invalidEndpoint()
{
    return CredentialError(Kind::InvalidEndpoint, SpeechTexts::invalidEndpoint.toString());
}

CredentialError CredentialError::invalidResponse()
{
    return CredentialError(Kind::InvalidResponse, SpeechTexts::invalidResponse.toString());
}

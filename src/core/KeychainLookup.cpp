/*
 * Builds the three possible answers through named functions, so that bytes come only with Found
 * and an error only with Failed.
 */
#include "core/KeychainLookup.h"

#include <QStringDecoder>

KeychainLookup::KeychainLookup(Result result, QByteArray data, std::optional<KeychainError> error)
    : m_result(result)
    , m_data(std::move(data))
    , m_error(std::move(error))
{
}

KeychainLookup KeychainLookup::found(QByteArray data)
{
    return {Found, std::move(data), std::nullopt};
}

KeychainLookup KeychainLookup::notFound()
{
    return {NotFound, {}, std::nullopt};
}

KeychainLookup KeychainLookup::failed(KeychainError error)
{
    return {Failed, {}, std::move(error)};
}

std::optional<QString> KeychainLookup::text() const
{
    if (!isFound())
        return std::nullopt;
    // Stateless and keeping a leading byte-order mark: the text is exactly the bytes.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The conversion to QString is what runs the decoder, so hasError() has to be asked after it.
    // An empty item gives an empty text, not nothing.
    QString text = decoder(m_data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

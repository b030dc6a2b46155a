#pragma once

#include "core/KeychainError.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The answer of the keychain for one account: the item, no item, or a failure.
// A failure says nothing about whether the item exists, so callers must not
// replace the item on the strength of it.
class KeychainLookup
{
public:
    enum Result {
        Found,
        NotFound,
        Failed,
    };

    // No item.
    KeychainLookup() = default;

    static KeychainLookup found(QByteArray data);
    static KeychainLookup notFound();
    static KeychainLookup failed(KeychainError error);

    Result result() const { return m_result; }
    bool isFound() const { return m_result == Found; }
    bool isNotFound() const { return m_result == NotFound; }
    bool isFailed() const { return m_result == Failed; }

    // The item's bytes; empty unless found.
    const QByteArray& data() const { return m_data; }
    // The item's bytes read as UTF-8; nothing unless found and valid UTF-8.
    std::optional<QString> text() const;
    // Set exactly when the lookup failed.
    const std::optional<KeychainError>& error() const { return m_error; }

private:
    KeychainLookup(Result result, QByteArray data, std::optional<KeychainError> error);

    Result m_result = NotFound;
    QByteArray m_data;
    std::optional<KeychainError> m_error;
};

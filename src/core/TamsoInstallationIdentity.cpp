#include "core/TamsoInstallationIdentity.h"

#include "core/KeychainAccount.h"
#include "core/KeychainError.h"
#include "core/KeychainStore.h"

#include <QRegularExpression>
#include <QUuid>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// What a lookup found: a usable identifier, nothing usable, or a keychain failure
// that says nothing about what is stored.
struct StoredIdentifier
{
    bool failed = false;
    std::optional<QString> identifier;
};

// Only the canonical form counts: 8-4-4-4-12 hexadecimal digits of either case,
// without braces or blanks.
bool isCanonicalUuid(const QString& text)
{
    static const QRegularExpression canonical(
        u"\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"_s);
    return canonical.match(text).hasMatch();
}

StoredIdentifier storedIdentifier(const KeychainStore& keychain, const QString& account)
{
    const KeychainLookup lookup = keychain.lookup(account);
    if (lookup.isFailed())
        return {true, std::nullopt};
    const std::optional<QString> text = lookup.text();
    if (!text || !isCanonicalUuid(*text))
        return {};
    return {false, text->toLower()};
}

QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// Storing may fail; the identifier is used all the same, and a later call makes
// another while nothing is stored.
bool store(KeychainStore& keychain, const QString& identifier)
{
    try {
        keychain.set(identifier, KeychainAccount::installationId);
        return true;
    } catch (const KeychainError&) {
        return false;
    }
}

} // namespace

QString TamsoInstallationIdentity::identifier()
{
    return identifier(KeychainStore::shared());
}

QString TamsoInstallationIdentity::identifier(KeychainStore& keychain)
{
    const StoredIdentifier current = storedIdentifier(keychain, KeychainAccount::installationId);
    if (current.failed)
        return newIdentifier();
    // Returned in lower case; the stored text is left as it is.
    if (current.identifier)
        return *current.identifier;

    const StoredIdentifier legacy = storedIdentifier(keychain, KeychainAccount::legacyInstallationId);
    if (legacy.failed)
        return newIdentifier();
    if (legacy.identifier) {
        // The old item goes only once the new one holds the identifier; otherwise the
        // next call moves it again rather than making a new identity.
        if (store(keychain, *legacy.identifier))
            keychain.remove(KeychainAccount::legacyInstallationId);
        return *legacy.identifier;
    }

    // Nothing usable is stored: the new identifier replaces an unparsable item.
    const QString identifier = newIdentifier();
    store(keychain, identifier);
    return identifier;
}

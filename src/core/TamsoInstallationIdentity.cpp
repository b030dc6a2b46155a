#include "core/TamsoInstallationIdentity.h"

#include "core/KeychainAccount.h"
#include "core/KeychainStore.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QUuid>
#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcInstallation, "tamso.installation", QtWarningMsg)

namespace {

// Far more than an identifier and a line break: a larger file is not ours.
constexpr qint64 maximumFileSize = 256;

// Only the canonical form counts: 8-4-4-4-12 hexadecimal digits of either case,
// without braces or blanks.
bool isCanonicalUuid(const QString& text)
{
    static const QRegularExpression canonical(
        u"\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"_s);
    return canonical.match(text).hasMatch();
}

QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// What a keychain item holds: a usable identifier in lower case, or nothing.
std::optional<QString> usableIdentifier(const KeychainLookup& lookup)
{
    const std::optional<QString> text = lookup.text();
    if (!text || !isCanonicalUuid(*text))
        return std::nullopt;
    return text->toLower();
}

} // namespace

TamsoInstallationIdentity::TamsoInstallationIdentity(QString filePath, KeychainStore& keychain, const Clock& clock,
                                                     QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
    , m_keychain(keychain)
    , m_clock(clock)
{
}

TamsoInstallationIdentity::~TamsoInstallationIdentity() = default;

QString TamsoInstallationIdentity::defaultFilePath(const AppPaths& paths)
{
    return paths.applicationSupport() + u"/Tamso Dictation/installation-id"_s;
}

QCoro::Task<QString> TamsoInstallationIdentity::identifier()
{
    if (const std::optional<QString> stored = readFile())
        co_return *stored;
    // Copied first: g++ 12 moves from the operand of co_return, member or not.
    if (m_unsavedIdentifier) {
        const QString unsaved = *m_unsavedIdentifier;
        co_return unsaved;
    }
    if (m_resolving) {
        const QFuture<QString> resolving = *m_resolving;
        co_return co_await resolving;
    }

    QPointer<TamsoInstallationIdentity> self(this);
    QPromise<QString> promise;
    promise.start();
    m_resolving = promise.future();
    const QString identifier = co_await resolve();
    promise.addResult(identifier);
    promise.finish();
    if (self)
        m_resolving.reset();
    co_return identifier;
}

// The file is missing or could not be read: what the keychain holds decides.
QCoro::Task<QString> TamsoInstallationIdentity::resolve()
{
    QPointer<TamsoInstallationIdentity> self(this);
    if (QFile::exists(m_filePath)) {
        // Kept for the user rather than overwritten; while it cannot be moved,
        // nothing is written over it.
        const QString aside = AtomicFile::renameAside(m_filePath, m_clock.now());
        if (aside.isEmpty()) {
            qCWarning(lcInstallation) << "Cannot move the unreadable" << m_filePath << "aside";
            co_return newIdentifier();
        }
        qCWarning(lcInstallation) << "Moved the unreadable" << m_filePath << "to" << aside;
    }

    KeychainStore& keychain = m_keychain;
    const KeychainLookup current = co_await keychain.lookup(KeychainAccount::installationId);
    if (!self)
        co_return newIdentifier();
    std::optional<KeychainLookup> legacy;
    if (!current.isFailed() && !usableIdentifier(current)) {
        legacy = co_await keychain.lookup(KeychainAccount::legacyInstallationId);
        if (!self)
            co_return newIdentifier();
    }
    if (current.isFailed() || (legacy && legacy->isFailed())) {
        // Whatever the keychain holds stays there, for a later run to move.
        const QString unsaved = newIdentifier();
        m_unsavedIdentifier = unsaved;
        co_return unsaved;
    }

    const std::optional<QString> moved = usableIdentifier(current) ? usableIdentifier(current)
                                         : legacy                  ? usableIdentifier(*legacy)
                                                                   : std::nullopt;
    const QString identifier = moved.value_or(newIdentifier());
    if (!writeFile(identifier))
        co_return identifier;

    // The file holds it now: the keychain items it came from, or that it
    // replaces, go. An unusable legacy item is left to the version that made it.
    if (current.isFound())
        co_await keychain.remove(KeychainAccount::installationId);
    if (legacy && usableIdentifier(*legacy))
        co_await keychain.remove(KeychainAccount::legacyInstallationId);
    co_return identifier;
}

std::optional<QString> TamsoInstallationIdentity::readFile()
{
    const RegularFileReading file = RegularFile::read(m_filePath, maximumFileSize);
    if (file.status != RegularFileReading::Status::Read)
        return std::nullopt;
    const QString text = QString::fromUtf8(file.contents).trimmed();
    if (!isCanonicalUuid(text))
        return std::nullopt;
    return text.toLower();
}

bool TamsoInstallationIdentity::writeFile(const QString& identifier)
{
    try {
        AtomicFile::write(m_filePath, identifier.toUtf8() + '\n');
        return true;
    } catch (const FileWriteError& error) {
        qCWarning(lcInstallation).noquote() << error.description();
        return false;
    }
}

#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class AppPaths;
class Clock;
class KeychainStore;

// The installation's identifier: a UUID in its canonical 36-character form, in
// lower case. A token request carries it while no account is linked.
//
// It is not a secret, so it lives in a file of its own (owner-only) rather than
// in the keychain, which on many desktops asks for a password to store anything.
// An identifier that earlier versions kept in the keychain is moved into the
// file once, and its keychain item removed only after the file holds it.
class TamsoInstallationIdentity final : public QObject
{
    Q_OBJECT

public:
    // `clock` dates a file that could not be read when it is put aside.
    TamsoInstallationIdentity(QString filePath, KeychainStore& keychain, const Clock& clock, QObject* parent = nullptr);
    ~TamsoInstallationIdentity() override;

    // "Tamso Dictation/installation-id" in the user's data folder.
    static QString defaultFilePath(const AppPaths& paths);
    const QString& filePath() const { return m_filePath; }

    // The stored identifier; else the one the keychain held, moved into the
    // file; else a new one, stored. While the keychain cannot be read, an
    // identifier is made up for this run and nothing is written, so one kept
    // there is never lost and the keychain is asked no more than once a run.
    // When the file cannot be written, every call makes a new one.
    QCoro::Task<QString> identifier();

private:
    QCoro::Task<QString> resolve();
    std::optional<QString> readFile();
    bool writeFile(const QString& identifier);

    QString m_filePath;
    KeychainStore& m_keychain;
    const Clock& m_clock;
    // Made up while the keychain could not be read; never written.
    std::optional<QString> m_unsavedIdentifier;
    // Callers that ask while the keychain is being read wait for the same answer.
    std::optional<QFuture<QString>> m_resolving;
};

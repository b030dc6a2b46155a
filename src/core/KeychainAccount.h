#pragma once

#include <QString>

// The accounts of the application's keychain items, all under one service.
namespace KeychainAccount {

// The account token of the linked Tamso account.
inline const QString endpointToken = QStringLiteral("psgber.huqiwdwiYbrrq");
// The speech vendor's master key; put there by the user, only ever read.
inline const QString sonioxMasterKey = QStringLiteral("soniox.masterKey");
// The installation identifier, a lower-case UUID.
inline const QString installationId = QStringLiteral("voice.installationId");
// Where earlier versions kept the installation identifier.
inline const QString legacyInstallationId = QStringLiteral("lurvet.installationId");

} // namespace KeychainAccount

#pragma once

#include <QString>
#include <QStringView>

class UserDefaults;

// Where the speech services live. Hosts are "name" or "name:port"; schemes and
// paths belong to the services and are not configurable. Tests point the hosts
// and the token endpoint at loopback servers.
struct SpeechServiceConfiguration
{
    QString restHostGlobal;
    QString restHostEU;
    QString realtimeHostGlobal;
    QString realtimeHostEU;
    // The maker's token endpoint used while the user has stored none. Empty in
    // our builds; a build sets it with -DTAMSO_TOKEN_ENDPOINT=https://...
    QString defaultTokenEndpoint;
    // The recognition model every realtime session asks for.
    QString model = defaultModel.toString();

    static constexpr QStringView defaultModel = u"stt-rt-v5";
    // The user-defaults key that names another model, as the vendor retires one.
    static constexpr QStringView modelKey = u"soniox.model";

    // The vendor's public hosts and this build's default token endpoint.
    static SpeechServiceConfiguration standard();
    // The model stored under "soniox.model"; the default while none (or no
    // string of something but blanks) is stored.
    static QString storedModel(const UserDefaults& defaults);

    // Only the exact region "eu" selects the EU hosts.
    static bool isEURegion(const QString& region);
    const QString& restHost(const QString& region) const;
    const QString& realtimeHost(const QString& region) const;
};

#pragma once

#include <QString>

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

    // The vendor's public hosts and this build's default token endpoint.
    static SpeechServiceConfiguration standard();

    // Only the exact region "eu" selects the EU hosts.
    static bool isEURegion(const QString& region);
    const QString& restHost(const QString& region) const;
    const QString& realtimeHost(const QString& region) const;
};

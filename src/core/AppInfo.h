#pragma once

#include <QString>
#include <QUrl>

// Facts about the application that stay the same while it runs, set by the
// build. The composition root takes standard(); tests build their own.
struct AppInfo
{
    // The application identifier: the name the running instance holds on the
    // session bus, and the name of its desktop entry.
    QString identifier;
    // The running version, dotted numbers ("0.1.0"), compared with the update feed.
    QString version;
    // The build number shown beside the version; empty when the build had none.
    QString build;
    // The maker's token endpoint used while the user has stored none. Empty in our builds.
    QString defaultTokenEndpoint;
    // The appcast the updater reads. Empty in our builds: then no updater exists
    // and update checks do nothing.
    QUrl updateFeed;
    // The host of the maker's web application ("name" or "name:port"), which
    // serves the account pages over HTTPS.
    QString makerHost;

    static AppInfo standard();
};

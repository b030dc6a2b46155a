#pragma once

#include <QString>

// Facts about the application that stay the same while it runs. The
// composition root takes standard(); tests build their own.
struct AppInfo
{
    // The host of the maker's web application ("name" or "name:port"), which
    // serves the account pages over HTTPS.
    QString makerHost;

    static AppInfo standard();
};

/*
 * Gathers the build's settings into one AppInfo, with a fallback for each macro the build leaves
 * undefined.
 */
#include "core/AppInfo.h"

using namespace Qt::StringLiterals;

#ifndef TAMSO_VERSION
#define TAMSO_VERSION "0.0.0"
#endif
#ifndef TAMSO_BUILD_NUMBER
#define TAMSO_BUILD_NUMBER ""
#endif
#ifndef TAMSO_TOKEN_ENDPOINT
#define TAMSO_TOKEN_ENDPOINT ""
#endif
#ifndef TAMSO_UPDATE_FEED
#define TAMSO_UPDATE_FEED ""
#endif

AppInfo AppInfo::standard()
{
    // StrictMode makes a malformed feed address an invalid, empty URL instead of a repaired one.
    return AppInfo {
        .identifier = u"com.tamso.rorev"_s,
        .version = QString::fromUtf8(TAMSO_VERSION),
        .build = QString::fromUtf8(TAMSO_BUILD_NUMBER),
        .defaultTokenEndpoint = QString::fromUtf8(TAMSO_TOKEN_ENDPOINT),
        .updateFeed = QUrl(QString::fromUtf8(TAMSO_UPDATE_FEED), QUrl::StrictMode),
        .makerHost = u"tamso.com"_s,
    };
}

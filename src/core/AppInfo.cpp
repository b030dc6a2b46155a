#include "app/AppInfo.h"

#include "dictation/SpeechServiceConfiguration.h"

using namespace Qt::StringLiterals;

#ifndef TAMSO_VERSION
#define TAMSO_VERSION "0.0.0"
#endif
#ifndef TAMSO_UPDATE_FEED
#define TAMSO_UPDATE_FEED ""
#endif

AppInfo AppInfo::standard()
{
    return AppInfo {
        .identifier = u"com.tamso.rorev"_s,
        .version = QString::fromUtf8(TAMSO_VERSION),
        .defaultTokenEndpoint = SpeechServiceConfiguration::standard().defaultTokenEndpoint,
        .updateFeed = QUrl(QString::fromUtf8(TAMSO_UPDATE_FEED), QUrl::StrictMode),
        .makerHost = u"tamso.com"_s,
    };
}

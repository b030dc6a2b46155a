/*
 * Builds the application's fixed facts from values compiled into the program.
 */
#include "app/AppInfo.h"

using namespace Qt::StringLiterals;

AppInfo AppInfo::standard()
{
    return AppInfo {
        .makerHost = u"tamso.com"_s,
    };
}

#include "app/AppServices.h"
#include "design/TamsoAppIcon.h"
#include "platform/AppResources.h"

#include <QApplication>
#include <QNetworkProxyFactory>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    int exitCode = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(u"Tamso Rorev"_s);
        QApplication::setOrganizationDomain(u"tamso.com"_s);
        QApplication::setDesktopFileName(u"com.tamso.rorev"_s);
        // Every window of the app carries its icon, not Qt's.
        QApplication::setWindowIcon(TamsoAppIcon::forApplication(AppResources::folder()));
        // A tray app: closing its windows never ends it; the menu's quit item, a
        // relaunch or a terminate request does.
        QApplication::setQuitOnLastWindowClosed(false);
        // The token endpoint, the vendor and the speech socket go through the
        // proxy the desktop names (https_proxy, http_proxy, no_proxy).
        QNetworkProxyFactory::setUseSystemConfiguration(true);

        AppServices services;
        // Start-up runs from the event loop, where handing over to a running
        // instance ends the process like any other quit.
        QTimer::singleShot(0, &app, [&services] { services.launch(QApplication::arguments().mid(1)); });
        exitCode = QApplication::exec();
    }
    // Everything of ours is gone by now. Qt Multimedia 6.4 stops its PulseAudio
    // mainloop from an exit-time destructor, which now and then aborts inside
    // libpulse: leave without running it.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

#include "app/AppServices.h"
#include "app/LauncherHandOver.h"
#include "design/TamsoAppIcon.h"
#include "platform/AppResources.h"
#include "platform/linux/dbus/DBusRunningInstances.h"

#include <QApplication>
#include <QNetworkProxyFactory>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

LaunchArguments parsedArguments(const QStringList& arguments)
{
    return LaunchArguments::parse(arguments, TamsoAccountStore::callbackScheme);
}

// Start-up runs from the event loop, where handing over to a running instance
// ends the process like any other quit. A launcher action while the app runs
// is handed over before the app's services are built: this process ends then.
QCoro::Task<> launch(std::unique_ptr<AppServices>& services, QStringList arguments)
{
    if (!services) {
        {
            DBusRunningInstances instances(AppInfo::standard().identifier);
            if (co_await LauncherHandOver::deliver(instances, parsedArguments(arguments))) {
                QCoreApplication::exit(0);
                co_return;
            }
        }
        services = std::make_unique<AppServices>();
        // As for any start: what building the services posted runs first.
        QTimer::singleShot(0, qApp, [&services, arguments] { services->launch(arguments); });
        co_return;
    }
    services->launch(arguments);
}

} // namespace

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

        const QStringList arguments = QApplication::arguments().mid(1);
        std::unique_ptr<AppServices> services;
        if (!LauncherHandOver::appliesTo(parsedArguments(arguments)))
            services = std::make_unique<AppServices>();
        QTimer::singleShot(0, &app, [&services, arguments] { launch(services, arguments); });
        exitCode = QApplication::exec();
    }
    // Everything of ours is gone by now. Qt Multimedia 6.4 stops its PulseAudio
    // mainloop from an exit-time destructor, which now and then aborts inside
    // libpulse: leave without running it.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

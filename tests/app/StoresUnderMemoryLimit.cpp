// Loads the app's stores from the folder given under an address-space limit of
// 512 MiB, as on a machine with little memory or strict overcommit, and prints
// what each found. Exits 0 when all three loaded their one item.
#include "core/HistoryStore.h"
#include "meetings/MeetingStore.h"
#include "platform/AppPaths.h"
#include "platform/fake/VirtualClock.h"
#include "platform/linux/desktop/JsonFileUserDefaults.h"

#include <QCoreApplication>
#include <QTextStream>

#include <sys/resource.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return 2;
    const rlimit limit {rlim_t(512) << 20, rlim_t(512) << 20};
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        return 3;
    const AppPaths paths = AppPaths::underRoot(QString::fromLocal8Bit(argv[1]));
    VirtualClock clock;
    const MeetingStore meetings(paths, clock, clock);
    const HistoryStore history(paths, clock, {});
    const JsonFileUserDefaults defaults(paths.defaultsFile(), clock);
    const bool read = defaults.object(QStringLiteral("speech.languageCode")).has_value();
    QTextStream(stdout) << meetings.meetings().size() << ' ' << history.entries().size() << ' ' << read << '\n';
    return meetings.meetings().size() == 1 && history.entries().size() == 1 && read ? 0 : 1;
}

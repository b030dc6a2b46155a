// A program that quits as the app does while a calendar query is out: it asks
// the calendars on the session bus it inherits, and quits once its reader has
// been at work for a while. It prints the reader's process identifier, then
// returns what the event loop returned; with "--stay", it stays until killed.
// Usage: tamso_test_quit_while_reading <calendar reader> [--stay]
#include "HostileInvitations.h"
#include "platform/linux/eds/EdsCalendarEvents.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2 && argc != 3)
        return 2;
    const bool stay = argc == 3 && qstrcmp(argv[2], "--stay") == 0;
    auto events = std::make_unique<EdsCalendarEvents>(std::chrono::seconds(30), QString::fromLocal8Bit(argv[1]));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (events->authorizationStatus() == CalendarAuthorization::NotDetermined)
            return;
        poll.stop();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        events->events(now.addSecs(-900), now.addSecs(900));
        QTimer::singleShot(1000, [&] {
            std::printf("%lld\n", childProcesses().value(0));
            std::fflush(stdout);
            if (!stay)
                QCoreApplication::quit();
        });
    });
    poll.start(20);
    const int status = app.exec();
    events.reset();
    return status;
}

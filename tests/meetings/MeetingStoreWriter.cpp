// Another instance of the app, as far as the meeting store goes: adds meetings
// to the store under the given root, one save each, then ends.
// Usage: tamso-meeting-store-writer <root> <count> <title prefix>
// Exits with 0 when every save wrote the file.
#include "meetings/MeetingStore.h"
#include "platform/AppPaths.h"
#include "platform/fake/VirtualClock.h"

#include <QCoreApplication>
#include <QStringList>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4)
        return 2;
    bool countRead = false;
    const int count = arguments.at(2).toInt(&countRead);
    if (!countRead || count < 0)
        return 2;

    VirtualClock clock;
    MeetingStore store(AppPaths::underRoot(arguments.at(1)), clock, clock);
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        MeetingRecord record;
        record.id = QUuid::createUuid();
        record.startedAt = clock.now().addSecs(i);
        record.endedAt = record.startedAt.addSecs(60);
        record.title = arguments.at(3) + QString::number(i);
        record.source = u"manual"_s;
        store.add(record);
        if (store.lastSaveFailed())
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}

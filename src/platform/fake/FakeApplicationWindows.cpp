/*
 * Serves the applications and windows a test lists, counting both kinds of title query together.
 */
#include "platform/fake/FakeApplicationWindows.h"

QList<ApplicationProcess> FakeApplicationWindows::runningApplications()
{
    return applications;
}

QHash<qint32, QStringList> FakeApplicationWindows::windowServerTitles()
{
    ++titleReads;
    QHash<qint32, QStringList> titles;
    // Windows A then B of one process give [B, A]; a process without a visible, titled window gets
    // no entry.
    for (auto window = windows.crbegin(); window != windows.crend(); ++window) {
        if (window->visible && !window->title.isEmpty()) {
            titles[window->processId].append(window->title);
        }
    }
    return titles;
}

QStringList FakeApplicationWindows::accessibilityTitles(qint32 processId)
{
    ++titleReads;
    QStringList titles;
    // Hidden windows count here, and the order is that of appearance.
    for (const Window& window : std::as_const(windows)) {
        if (window.processId == processId && !window.title.isEmpty()) {
            titles.append(window.title);
        }
    }
    return titles;
}

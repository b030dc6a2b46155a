#pragma once

#include "platform/ApplicationWindows.h"

// Applications and windows as a test sets them up.
class FakeApplicationWindows final : public ApplicationWindows
{
public:
    struct Window
    {
        qint32 processId = 0;
        QString title;
        bool visible = true;
    };

    QList<ApplicationProcess> applications;
    // In the order they appeared; windowServerTitles() reports them from the last.
    QList<Window> windows;
    // How often the titles were asked for, either way.
    int titleReads = 0;

    QList<ApplicationProcess> runningApplications() override;
    QHash<qint32, QStringList> windowServerTitles() override;
    QStringList accessibilityTitles(qint32 processId) override;
};

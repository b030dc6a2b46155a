#pragma once

#include "platform/WebAuthSession.h"

#include <QList>
#include <QUrl>

// A browser the test plays: it records the pages it was asked to open, can
// refuse to open them, and ends the pending session as the user or the browser
// would. Callback URLs arrive through deliverCallback(), as in the app.
class FakeWebAuthSession final : public WebAuthSession
{
public:
    // Every page asked for, sign-in pages and plain ones alike, also refused ones.
    QList<QUrl> openedPages;
    // While set, no page opens, so no session starts.
    bool refuseToOpen = false;

    bool openInBrowser(const QUrl& url) override
    {
        openedPages << url;
        return !refuseToOpen;
    }

    void userCancels() { complete({WebAuthCompletion::Outcome::Cancelled, {}, {}}); }
    void fail(const QString& errorText) { complete({WebAuthCompletion::Outcome::Failed, {}, errorText}); }
};

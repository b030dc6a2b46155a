#pragma once

#include "platform/WebAuthSession.h"
#include "platform/linux/desktop/XdgOpenLauncher.h"

#include <QObject>

#include <chrono>

// Sign-in pages in the user's default browser, opened with "xdg-open". The
// browser reports nothing back, not even a closed page: a session ends only
// through a callback URL or cancel().
class XdgOpenWebAuthSession final : public WebAuthSession
{
public:
    // How long opening a page may take before it counts as opened.
    static constexpr std::chrono::milliseconds defaultLaunchWait {3000};

    explicit XdgOpenWebAuthSession(std::chrono::milliseconds launchWait = defaultLaunchWait);

    // True when xdg-open handed the page on (exit status 0), or is still running
    // after the launch wait: it then runs a browser in the foreground and is
    // left running. False when xdg-open is missing, fails or crashes. Blocks
    // for at most the launch wait.
    bool openInBrowser(const QUrl& url) override;

private:
    std::chrono::milliseconds m_launchWait;
    XdgOpenLauncher m_launcher;
};

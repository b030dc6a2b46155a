#include "platform/WebAuthSession.h"

#include <utility>

WebAuthSession::~WebAuthSession() = default;

bool WebAuthSession::start(const QUrl& url, const QString& callbackScheme, CompletionHandler completion)
{
    cancel();
    if (!openInBrowser(url))
        return false;
    m_completion = std::move(completion);
    m_callbackScheme = callbackScheme;
    return true;
}

void WebAuthSession::cancel()
{
    m_completion = nullptr;
    m_callbackScheme.clear();
}

void WebAuthSession::deliverCallback(const QUrl& url)
{
    if (!isPending() || !url.isValid() || url.scheme().isEmpty()
        || url.scheme().compare(m_callbackScheme, Qt::CaseInsensitive) != 0)
        return;
    complete({WebAuthCompletion::Outcome::Callback, url, {}});
}

void WebAuthSession::complete(WebAuthCompletion completion)
{
    if (!isPending())
        return;
    // Ended before the handler runs, so a handler that starts the next session,
    // or a URL delivered meanwhile, finds no session of this one left.
    CompletionHandler handler = std::exchange(m_completion, nullptr);
    m_callbackScheme.clear();
    handler(completion);
}

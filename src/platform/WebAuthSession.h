#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// How a sign-in in the browser ended.
struct WebAuthCompletion
{
    enum class Outcome {
        Callback, // the page returned to the app through the callback scheme
        Cancelled, // the user gave up the sign-in
        Failed,
    };

    Outcome outcome = Outcome::Failed;
    // The URL the page returned with; set for Callback only.
    QUrl callbackUrl;
    // What went wrong, for Failed only; may be empty.
    QString errorText;
};

// A sign-in on a web page of the maker, shown in the user's browser, that
// returns to the app through a URL of the app's own scheme. The desktop hands
// such URLs to the app (a second instance forwards them to the running one),
// which passes them to deliverCallback().
//
// At most one session is pending, and it ends at most once. Anything can open a
// URL of the app's scheme, so a URL that arrives while no session is pending, or
// after its session ended, is dropped: only a sign-in the app asked for links
// an account.
//
// Used on the main thread only.
class WebAuthSession
{
public:
    using CompletionHandler = std::function<void(const WebAuthCompletion&)>;

    virtual ~WebAuthSession();

    // Opens `url` in the browser and waits for a URL of `callbackScheme`; the
    // session then ends once, through `completion`. A pending session is
    // replaced and never completes. False when the page could not be opened:
    // then no session is pending and `completion` is never called.
    bool start(const QUrl& url, const QString& callbackScheme, CompletionHandler completion);
    // Ends the pending session without calling its completion.
    void cancel();
    // Ends the pending session with `url` when the URL has its callback scheme;
    // drops every other URL.
    void deliverCallback(const QUrl& url);

    bool isPending() const { return bool(m_completion); }
    // The scheme the pending session waits for; empty when none is pending.
    const QString& callbackScheme() const { return m_callbackScheme; }

    // Shows a page in the user's browser, outside any session. False when it
    // could not be opened.
    virtual bool openInBrowser(const QUrl& url) = 0;

protected:
    // Ends the pending session with `completion`; nothing when none is pending.
    void complete(WebAuthCompletion completion);

private:
    CompletionHandler m_completion;
    QString m_callbackScheme;
};

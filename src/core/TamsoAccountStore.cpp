#include "core/TamsoAccountStore.h"

#include "core/AccountTexts.h"
#include "core/KeychainError.h"
#include "core/SettingsStore.h"
#include "platform/BearerCredential.h"
#include "platform/DefaultsReading.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/WebAuthSession.h"

#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Where earlier versions kept the e-mail.
const QString legacyEmailKey = u"lurvet.accountEmail"_s;

// An account token is a link code: "vdk_" and at least 40 characters in all.
const QString linkCodePrefix = u"vdk_"_s;
constexpr qsizetype linkCodeMinimumLength = 40;

// A page of the maker's web application; nothing when the host makes no valid URL.
std::optional<QUrl> makerPage(const AppInfo& app, const QString& path, const QString& query = {})
{
    QUrl url;
    url.setScheme(u"https"_s);
    url.setAuthority(app.makerHost, QUrl::StrictMode);
    url.setPath(path, QUrl::StrictMode);
    if (!query.isEmpty())
        url.setQuery(query, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// The value of the first query item named `name`, decoded; nothing when there is none.
std::optional<QString> firstItem(const QList<std::pair<QString, QString>>& items, QStringView name)
{
    for (const auto& [key, value] : items) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

struct LinkAnswer
{
    QString code;
    QString email;
};

// The code without the trailing blanks it may come with, which are not stored.
QStringView withoutTrailingBlanks(QStringView code)
{
    while (code.endsWith(u' '))
        code.chop(1);
    return code;
}

// The account token and e-mail the sign-in page returned with, as checked
// before anything is stored. The code is checked as it came: blanks count
// towards its length and a leading one fails the prefix. What is stored must
// be fit for a header: anything but printable ASCII (a decoded "%0D%0A") is refused.
std::optional<LinkAnswer> linkAnswer(const QUrl& callbackUrl)
{
    if (!callbackUrl.isValid() || !callbackUrl.hasQuery())
        return std::nullopt;
    const auto items = QUrlQuery(callbackUrl).queryItems(QUrl::FullyDecoded);
    const std::optional<QString> code = firstItem(items, u"code");
    if (!code || !code->startsWith(linkCodePrefix) || code->size() < linkCodeMinimumLength)
        return std::nullopt;
    if (!BearerCredential::isWellFormed(withoutTrailingBlanks(*code)))
        return std::nullopt;
    const std::optional<QString> email = firstItem(items, u"email");
    if (!email || email->isEmpty())
        return std::nullopt;
    return LinkAnswer {*code, *email};
}

} // namespace

const QString TamsoAccountStore::emailKey = u"voice.accountEmail"_s;
const QString TamsoAccountStore::callbackScheme = u"dedezuvezi"_s;

TamsoAccountStore::TamsoAccountStore(SettingsStore& settings, UserDefaults& defaults, WebAuthSession& webAuth,
                                     Scheduler& scheduler, AppInfo app, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_defaults(defaults)
    , m_webAuth(webAuth)
    , m_scheduler(scheduler)
    , m_app(std::move(app))
{
    migrateEmail();
    m_email = DefaultsReading::stringReading(m_defaults.object(emailKey));
    QObject::connect(&m_settings, &SettingsStore::hasEndpointTokenChanged, this, [this] {
        emit isSignedInChanged();
        emit changed();
    });
}

TamsoAccountStore::~TamsoAccountStore() = default;

bool TamsoAccountStore::isSignedIn() const
{
    return m_settings.hasEndpointToken() && !m_email.isEmpty();
}

// The legacy e-mail moves to the new key once, and only while the new key
// holds no string.
void TamsoAccountStore::migrateEmail()
{
    const std::optional<DefaultsValue> current = m_defaults.object(emailKey);
    if (current && current->isString())
        return;
    const std::optional<DefaultsValue> legacy = m_defaults.object(legacyEmailKey);
    if (!legacy || !legacy->isString())
        return;
    m_defaults.set(emailKey, *legacy);
    m_defaults.remove(legacyEmailKey);
}

void TamsoAccountStore::connect()
{
    if (m_isBusy)
        return;
    const std::optional<QUrl> page = makerPage(m_app, u"/voice/connect"_s);
    if (!page)
        return;
    setBusy(true);
    showMessage(AccountTexts::opening.toString(), false);

    const quint64 signIn = ++m_lastSignIn;
    m_signIn = signIn;
    const QPointer<TamsoAccountStore> self(this);
    const bool started = m_webAuth.start(*page, callbackScheme, [self, signIn](const WebAuthCompletion& completion) {
        if (self)
            self->finishSignIn(signIn, completion);
    });
    if (!started) {
        m_signIn = 0;
        setBusy(false);
        showMessage(AccountTexts::couldNotOpen.toString(), true);
        return;
    }
    m_signInTimeout = m_scheduler.singleShot(signInTimeout, [this, signIn] {
        if (signIn != m_signIn)
            return;
        // A callback arriving later must not link anything.
        m_webAuth.cancel();
        finishSignIn(signIn, {WebAuthCompletion::Outcome::Failed, {}, {}});
    });
}

// Takes the first completion of the pending sign-in only: a callback after it
// ended, or for a sign-in that was replaced, changes nothing.
void TamsoAccountStore::finishSignIn(quint64 signIn, const WebAuthCompletion& completion)
{
    if (signIn == 0 || signIn != m_signIn)
        return;
    m_signIn = 0;
    m_signInTimeout.reset();
    setBusy(false);

    switch (completion.outcome) {
    case WebAuthCompletion::Outcome::Cancelled:
        showMessage(AccountTexts::cancelled.toString(), false);
        return;
    case WebAuthCompletion::Outcome::Failed:
        showMessage(AccountTexts::notCompleted.toString(), true);
        return;
    case WebAuthCompletion::Outcome::Callback:
        link(completion.callbackUrl);
        return;
    }
}

QCoro::Task<> TamsoAccountStore::link(QUrl callbackUrl)
{
    const std::optional<LinkAnswer> answer = linkAnswer(callbackUrl);
    if (!answer) {
        showMessage(AccountTexts::notCompleted.toString(), true);
        co_return;
    }
    QPointer<TamsoAccountStore> self(this);
    const quint64 change = ++m_accountChanges;
    std::optional<QString> refusal;
    try {
        co_await m_settings.saveEndpointToken(answer->code);
    } catch (const KeychainError& error) {
        refusal = error.description();
    }
    if (!self || change != m_accountChanges)
        co_return;
    if (refusal) {
        showMessage(*refusal, true);
        co_return;
    }
    setEmail(answer->email);
    m_defaults.set(emailKey, answer->email);
    showMessage({}, false);
}

void TamsoAccountStore::disconnect()
{
    ++m_accountChanges;
    // Removing cannot fail in a way that matters: the e-mail goes at once, the
    // token as soon as the keychain has removed it.
    m_settings.saveEndpointToken({});
    setEmail({});
    setMessage({});
    m_defaults.remove(emailKey);
}

void TamsoAccountStore::openCreateAccount()
{
    if (const std::optional<QUrl> page = makerPage(m_app, u"/signup"_s, u"next=/voice/connect"_s))
        m_webAuth.openInBrowser(*page);
}

void TamsoAccountStore::showMessage(const QString& message, bool isError)
{
    setMessage(message);
    setMessageIsError(isError);
}

void TamsoAccountStore::setEmail(const QString& email)
{
    m_email = email;
    emit emailChanged();
    emit isSignedInChanged();
    emit changed();
}

void TamsoAccountStore::setBusy(bool busy)
{
    m_isBusy = busy;
    emit isBusyChanged();
    emit changed();
}

void TamsoAccountStore::setMessage(const QString& message)
{
    m_message = message;
    emit messageChanged();
    emit changed();
}

void TamsoAccountStore::setMessageIsError(bool isError)
{
    m_messageIsError = isError;
    emit messageIsErrorChanged();
    emit changed();
}

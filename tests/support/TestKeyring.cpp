/*
 * Runs a private gnome-keyring-daemon for tests and speaks the Secret Service protocol to it over
 * the session bus. start() checks the surroundings, launches the daemon on temporary folders,
 * waits for its bus name, settles which collection is the default and opens the session that
 * secrets(), createItem() and unlock() pass along with each secret. A Prompter in this process
 * receives the daemon's prompts, so it must exist before the daemon starts and is dropped only
 * after the daemon has ended.
 */
#include "TestKeyring.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

using namespace Qt::StringLiterals;

namespace {

const QString kServiceName = u"org.freedesktop.secrets"_s;
const QString kServicePath = u"/org/freedesktop/secrets"_s;
const QString kServiceInterface = u"org.freedesktop.Secret.Service"_s;
const QString kCollectionInterface = u"org.freedesktop.Secret.Collection"_s;
const QString kItemInterface = u"org.freedesktop.Secret.Item"_s;
const QString kLoginCollection = u"/org/freedesktop/secrets/collection/login"_s;
const QString kUnlockInterface = u"org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"_s;
// Used twice and must be the same both times: start() feeds it to the daemon, which creates the
// login keyring with it, and unlock() sends it to open that keyring again.
const QByteArray kPassword = "tamso-test-keyring";
// Where the daemon shows its prompts instead of a dialog on the test display that nobody
// would ever close: the prompter this process plays.
const QString kPrompterName = u"com.tamso.rorev.Test.Prompter"_s;

// The Secret Service's secret: session, parameters, value, content type.
struct DBusSecret
{
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// The order of the fields is the wire format, (oayays): object path, two byte arrays, string. The
// reading operator below must keep the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusSecret& secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusSecret& secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

} // namespace

// The macro has to stand at global scope, so the unnamed namespace is closed before it and opened
// again after it. It lets a QVariant carry the struct as a call argument.
Q_DECLARE_METATYPE(DBusSecret)

namespace {

using Attributes = QMap<QString, QString>;

// Blocks the calling thread for up to 10 s without running its event loop. A Prompter living on
// that thread therefore cannot answer the daemon until the call has returned.
QDBusMessage call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kServiceName, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 10000);
}

bool failed(const QDBusMessage& reply)
{
    // Covers error replies and time-outs alike, since neither comes back as a ReplyMessage.
    return reply.type() != QDBusMessage::ReplyMessage;
}

QVariant property(const QString& path, const QString& interface, const QString& name)
{
    const QDBusMessage reply = call(path, u"org.freedesktop.DBus.Properties"_s, u"Get"_s, {interface, name});
    if (failed(reply) || reply.arguments().isEmpty())
        return {};
    // Properties.Get wraps its result in a D-Bus variant, which is unwrapped here. Failure above
    // gives an invalid QVariant.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

bool nameIsOwned()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kServiceName).value();
}

} // namespace

// The daemon opens a prompt by calling BeginPrompting on the prompter; the prompter
// then shows it and calls the daemon back. Refused, the call fails and the prompt ends
// as dismissed; held, the call is acknowledged and the daemon waits for an answer that
// never comes.
class TestKeyring::Prompter final : public QDBusVirtualObject
{
public:
    // Uses a named connection of its own, so the destructor can close it without touching the
    // shared session connection.
    Prompter()
        : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"tamso-test-prompter"_s))
    {
        // SubPath on the root makes this object answer for every path on the connection, so the
        // path the daemon calls need not be known.
        m_connection.registerVirtualObject(u"/"_s, this, QDBusConnection::SubPath);
        m_connection.registerService(kPrompterName);
    }
    ~Prompter() override
    {
        m_connection.unregisterService(kPrompterName);
        m_connection.unregisterObject(u"/"_s, QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(m_connection.name());
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Other calls get an empty reply, so the caller is not left waiting for one.
        if (message.member() != u"BeginPrompting"_s) {
            connection.send(message.createReply());
            return true;
        }
        // Counted before the answer is chosen, so refused and held prompts both show in opened().
        ++m_opened;
        connection.send(m_hold ? message.createReply()
                               : message.createErrorReply(QDBusError::AccessDenied, u"Nobody is there to answer"_s));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    int opened() const { return m_opened; }
    void hold(bool hold) { m_hold = hold; }

private:
    QDBusConnection m_connection;
    int m_opened = 0;
    bool m_hold = false;
};

TestKeyring::TestKeyring()
{
    // QtDBus can only marshal custom types that are registered, so this comes before any call that
    // carries a secret or an attribute map.
    qDBusRegisterMetaType<DBusSecret>();
    qDBusRegisterMetaType<Attributes>();
}

TestKeyring::~TestKeyring()
{
    stop();
}

// Keeps the explanation in m_problem and hands the kind back, so each check in start() can record
// and return in one statement.
TestKeyring::Start TestKeyring::fail(Start kind, QString problem)
{
    m_problem = std::move(problem);
    return kind;
}

// Returns Unavailable when the surroundings offer no usable daemon: program, bus or free name
// missing, or a daemon that does not come up. Failed means that the temporary folders could not be
// made or that a running daemon is not in the state asked for. Each early return leaves its reason
// through fail().
TestKeyring::Start TestKeyring::start(DefaultCollection kind)
{
    const QString program = QStandardPaths::findExecutable(u"gnome-keyring-daemon"_s);
    if (program.isEmpty())
        return fail(Start::Unavailable, u"gnome-keyring-daemon is not installed (scripts/setup installs it)"_s);
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return fail(Start::Unavailable, u"no session bus; run the test inside scripts/test-env"_s);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return fail(Start::Unavailable, u"cannot connect to the session bus: "_s + bus.lastError().message());
    // Never touch a keyring that is not ours, such as the user's own.
    if (nameIsOwned())
        return fail(Start::Unavailable, u"another Secret Service already owns "_s + kServiceName);
    if (!m_root.isValid())
        return fail(Start::Failed, u"cannot create a temporary folder: "_s + m_root.errorString());

    // The daemon gets its own data and runtime folders, so its keyring files and sockets stay
    // apart from the user's. The runtime folder is open to its owner only, as XDG_RUNTIME_DIR has
    // to be.
    const QString data = m_root.filePath(u"data"_s);
    const QString runtime = m_root.filePath(u"runtime"_s);
    if (!QDir().mkpath(data) || !QDir().mkpath(runtime)
        || !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return fail(Start::Failed, u"cannot create the keyring's folders in "_s + m_root.path());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_DATA_HOME"_s, data);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    // This variable points at the control folder of a keyring daemon already running in the
    // session, which the new one must not pick up.
    environment.remove(u"GNOME_KEYRING_CONTROL"_s);
    environment.insert(u"GNOME_KEYRING_TEST_PROMPTER"_s, kPrompterName);
    m_prompter = std::make_unique<Prompter>();
    m_daemon.setProcessEnvironment(environment);
    // Merged output lets the error text below include what the daemon wrote to standard error
    // before it exited.
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    // Gone with the test process, even when it crashes.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    const bool withLogin = kind == DefaultCollection::Login;
    QStringList arguments {u"--foreground"_s, u"--components=secrets"_s};
    if (withLogin)
        arguments += u"--unlock"_s;
    m_daemon.start(program, arguments);
    if (!m_daemon.waitForStarted(10000))
        return fail(Start::Unavailable, u"gnome-keyring-daemon did not start: "_s + m_daemon.errorString());
    // --unlock reads the password of the login keyring, which it creates, from stdin.
    if (withLogin)
        m_daemon.write(kPassword);
    // The password is written without a newline, so end of input is what marks its end. Without a
    // login keyring nothing is written and the input is just closed.
    m_daemon.closeWriteChannel();

    const QDeadlineTimer deadline(10000);
    // waitForStarted() only shows that the process exists; owning the bus name shows that it can
    // be called. processEvents() also lets QProcess notice an early exit, which ends the wait at
    // once instead of after 10 s.
    while (!nameIsOwned()) {
        if (m_daemon.state() == QProcess::NotRunning) {
            return fail(Start::Unavailable,
                        u"gnome-keyring-daemon exited: "_s + QString::fromLocal8Bit(m_daemon.readAll()).trimmed());
        }
        if (deadline.hasExpired()) {
            stop();
            return fail(Start::Unavailable, u"gnome-keyring-daemon did not take the bus name within 10 s"_s);
        }
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }

    // The Secret Service answers "/" for an alias that points to no collection, so any other path
    // means that a default exists where the test wants none.
    if (!withLogin) {
        if (const QString collection = defaultCollection(); collection != u"/"_s)
            return fail(Start::Failed, u"the keyring has a default collection: "_s + collection);
        if (const QString error = openPlainSession(); !error.isEmpty())
            return fail(Start::Failed, u"cannot open a session with the keyring: "_s + error);
        return Start::Ready;
    }

    // Storing into the default collection must not need a prompt: nobody is
    // there to answer it.
    if (defaultCollection() == u"/"_s) {
        const QDBusMessage reply = call(kServicePath, kServiceInterface, u"SetAlias"_s,
                                        {u"default"_s, QVariant::fromValue(QDBusObjectPath(kLoginCollection))});
        if (failed(reply))
            return fail(Start::Failed, u"cannot make the login keyring the default: "_s + reply.errorMessage());
    }
    // Read again rather than assumed, so that an alias which did not take effect, or one pointing
    // elsewhere from the start, is caught here.
    const QString collection = defaultCollection();
    if (collection != kLoginCollection)
        return fail(Start::Failed, u"the default keyring is "_s + collection + u", not the login keyring"_s);
    if (property(collection, kCollectionInterface, u"Locked"_s).toBool())
        return fail(Start::Failed, u"the login keyring is locked"_s);
    if (const QString error = openPlainSession(); !error.isEmpty())
        return fail(Start::Failed, u"cannot open a session with the keyring: "_s + error);
    return Start::Ready;
}

// Returns the values of the items matching the attributes. Needs the session that start() opened,
// because GetSecret hands a secret over within a session.
QList<QByteArray> TestKeyring::secrets(const QMap<QString, QString>& attributes)
{
    const QDBusMessage found =
        call(kServicePath, kServiceInterface, u"SearchItems"_s, {QVariant::fromValue(attributes)});
    if (failed(found) || found.arguments().size() != 2) {
        qWarning("SearchItems failed: %s", qPrintable(found.errorMessage()));
        return {};
    }
    // SearchItems returns two lists, unlocked items and locked ones. Both are joined, so a locked
    // match is not mistaken for a missing one.
    QList<QDBusObjectPath> items = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(0));
    items += qdbus_cast<QList<QDBusObjectPath>>(found.arguments().at(1));

    QList<QByteArray> values;
    for (const QDBusObjectPath& item : std::as_const(items)) {
        const QDBusMessage reply =
            call(item.path(), kItemInterface, u"GetSecret"_s, {QVariant::fromValue(QDBusObjectPath(m_session))});
        if (failed(reply) || reply.arguments().isEmpty()) {
            qWarning("GetSecret of %s failed: %s", qPrintable(item.path()), qPrintable(reply.errorMessage()));
            // The placeholder keeps the count right: two matches of which one cannot be read still
            // give two values.
            values += QByteArray("<unreadable>");
            continue;
        }
        values += qdbus_cast<DBusSecret>(reply.arguments().constFirst()).value;
    }
    return values;
}

// Stores an item in whichever collection is the default at that moment. The result is the daemon's
// error text, empty when the call succeeded.
QString TestKeyring::createItem(const QMap<QString, QString>& attributes, const QString& label,
                                const QByteArray& secret)
{
    const QVariantMap properties {
        {u"org.freedesktop.Secret.Item.Label"_s, label},
        {u"org.freedesktop.Secret.Item.Attributes"_s, QVariant::fromValue(attributes)},
    };
    const DBusSecret value {QDBusObjectPath(m_session), {}, secret, u"text/plain"_s};
    // The final true asks the daemon to replace an item with the same attributes instead of adding
    // a second one.
    const QDBusMessage reply = call(defaultCollection(), kCollectionInterface, u"CreateItem"_s,
                                    {properties, QVariant::fromValue(value), true});
    return failed(reply) ? reply.errorMessage() : QString();
}

// Names the login collection itself, not the default alias. As in createItem(), an empty result
// means that the call was accepted.
QString TestKeyring::lock()
{
    const QDBusMessage reply = call(kServicePath, kServiceInterface, u"Lock"_s,
                                    {QVariant::fromValue(QList<QDBusObjectPath> {QDBusObjectPath(kLoginCollection)})});
    return failed(reply) ? reply.errorMessage() : QString();
}

// Passes the password in the call itself, through gnome-keyring's internal interface, so no prompt
// is involved. The password travels as a secret and so needs the open session.
QString TestKeyring::unlock()
{
    const DBusSecret password {QDBusObjectPath(m_session), {}, kPassword, u"text/plain"_s};
    const QDBusMessage reply =
        call(kServicePath, kUnlockInterface, u"UnlockWithMasterPassword"_s,
             {QVariant::fromValue(QDBusObjectPath(kLoginCollection)), QVariant::fromValue(password)});
    return failed(reply) ? reply.errorMessage() : QString();
}

int TestKeyring::promptsOpened() const
{
    // The count belongs to the current Prompter: 0 before start() creates one and again after
    // stop(). It grows only as the event loop delivers the daemon's calls.
    return m_prompter ? m_prompter->opened() : 0;
}

// Has an effect only while a Prompter exists, and only on prompts that arrive later; one already
// refused stays refused.
void TestKeyring::holdPrompts(bool hold)
{
    if (m_prompter)
        m_prompter->hold(hold);
}

// Plain: the secrets travel unencrypted over the private bus, which is all a test needs.
QString TestKeyring::openPlainSession()
{
    // The "plain" algorithm needs no key exchange, so its input is an empty string. The reply
    // holds the algorithm's output and then the session's path, hence two arguments and index 1
    // below.
    const QDBusMessage reply = call(kServicePath, kServiceInterface, u"OpenSession"_s,
                                    {u"plain"_s, QVariant::fromValue(QDBusVariant(QString()))});
    if (failed(reply) || reply.arguments().size() != 2)
        return reply.errorMessage();
    m_session = reply.arguments().at(1).value<QDBusObjectPath>().path();
    return {};
}

// Gives the path behind the "default" alias. A failed call also yields "/", the same answer as for
// no default collection.
QString TestKeyring::defaultCollection()
{
    const QDBusMessage reply = call(kServicePath, kServiceInterface, u"ReadAlias"_s, {u"default"_s});
    if (failed(reply) || reply.arguments().isEmpty())
        return u"/"_s;
    return reply.arguments().constFirst().value<QDBusObjectPath>().path();
}

void TestKeyring::stop()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        // Asks the daemon to end and kills it only after 5 s. Does nothing when no daemon is
        // running, so the destructor may call stop() again after a test has.
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(2000);
        }
    }
    m_prompter.reset();
}

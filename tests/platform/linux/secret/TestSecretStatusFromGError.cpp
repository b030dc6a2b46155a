/*
 * Checks how a GError becomes a SecretStatus, which holds a code and the system's message. A row
 * describes its error either by domain and code or by D-Bus name; mapsErrors() builds the matching
 * GError, converts it and compares both parts. A null error is tested apart and must equal a
 * default SecretStatus.
 */
#include "TestMain.h"
#include "platform/linux/secret/SecretStatusFromGError.h"

#include <QTest>

#include <gio/gio.h>
#include <libsecret/secret.h>

using namespace Qt::StringLiterals;

class TestSecretStatusFromGError : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mapsErrors_data();
    void mapsErrors();
    void noErrorIsSuccess();
};

// Local errors are given by domain and code; errors that came over the bus by
// their D-Bus name, which GIO and libsecret turn into a domain and code.
void TestSecretStatusFromGError::mapsErrors_data()
{
    QTest::addColumn<quint32>("domain");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("dbusName");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("systemMessage");

    const QString none;
    const GQuark io = G_IO_ERROR;
    const GQuark dbus = G_DBUS_ERROR;
    const GQuark secret = SECRET_ERROR;
    // A domain registered just for this test. Its row expects InternalComponent, the result for
    // errors that have no meaning of their own here.
    const GQuark other = g_quark_from_static_string("tamso-test-error");

    // Returns the row unfinished: the caller streams in the last two columns, status and system
    // message. The empty D-Bus name is what makes mapsErrors() use the domain and code.
    auto local = [](const char* row, GQuark domain, int code, const QString& message) -> QTestData& {
        return QTest::newRow(row) << quint32(domain) << code << QString() << message;
    };
    // Domain and code are fillers, as mapsErrors() ignores them once there is a name. GIO puts
    // "GDBus.Error:" and the name in front of the message, so the plain text these rows expect
    // means that the prefix was stripped.
    auto remote = [](const char* row, const QString& name, const QString& message) -> QTestData& {
        return QTest::newRow(row) << quint32(0) << 0 << name << message;
    };

    local("cancelled", io, G_IO_ERROR_CANCELLED, u"Operation was cancelled"_s)
        << int(SecretStatus::UserCanceled) << u"Operation was cancelled"_s;
    local("no session bus", io, G_IO_ERROR_FAILED, u"Cannot autolaunch D-Bus without X11 $DISPLAY"_s)
        << int(SecretStatus::NotAvailable) << u"Cannot autolaunch D-Bus without X11 $DISPLAY"_s;
    // Not found in the I/O domain is about the bus socket, not about a secret, hence NotAvailable.
    // A missing item has its own code in libsecret's domain.
    local("bus socket gone", io, G_IO_ERROR_NOT_FOUND, u"Could not connect: No such file or directory"_s)
        << int(SecretStatus::NotAvailable) << u"Could not connect: No such file or directory"_s;
    local("bus closed", io, G_IO_ERROR_CLOSED, u"The connection is closed"_s)
        << int(SecretStatus::NotAvailable) << u"The connection is closed"_s;
    local("no reply", dbus, G_DBUS_ERROR_NO_REPLY, u"Timeout was reached"_s)
        << int(SecretStatus::NotAvailable) << u"Timeout was reached"_s;
    local("locked", secret, SECRET_ERROR_IS_LOCKED, u"Cannot unlock"_s)
        << int(SecretStatus::InteractionNotAllowed) << u"Cannot unlock"_s;
    local("no such object", secret, SECRET_ERROR_NO_SUCH_OBJECT, u"No such secret item at path: /x"_s)
        << int(SecretStatus::ItemNotFound) << u"No such secret item at path: /x"_s;
    local("protocol", secret, SECRET_ERROR_PROTOCOL, u"received an invalid secret from the secret storage"_s)
        << int(SecretStatus::InternalComponent) << u"received an invalid secret from the secret storage"_s;
    // The blanks at both ends must be gone from the system message.
    local("other domain", other, 7, u"  something else  "_s)
        << int(SecretStatus::InternalComponent) << u"something else"_s;
    // toUtf8().constData() turns the null string into an empty C string, so GLib still gets a
    // valid message pointer.
    local("no message", secret, SECRET_ERROR_IS_LOCKED, none) << int(SecretStatus::InteractionNotAllowed) << none;

    remote("remote locked", u"org.freedesktop.Secret.Error.IsLocked"_s,
           u"Cannot create an item in a locked collection"_s)
        << int(SecretStatus::InteractionNotAllowed) << u"Cannot create an item in a locked collection"_s;
    remote("remote no such object", u"org.freedesktop.Secret.Error.NoSuchObject"_s, u"The item does not exist"_s)
        << int(SecretStatus::ItemNotFound) << u"The item does not exist"_s;
    remote("no keyring daemon", u"org.freedesktop.DBus.Error.ServiceUnknown"_s,
           u"The name org.freedesktop.secrets was not provided by any .service files"_s)
        << int(SecretStatus::NotAvailable)
        << u"The name org.freedesktop.secrets was not provided by any .service files"_s;
    remote("daemon failed to start", u"org.freedesktop.DBus.Error.Spawn.ChildExited"_s,
           u"Process org.freedesktop.secrets exited with status 1"_s)
        << int(SecretStatus::NotAvailable) << u"Process org.freedesktop.secrets exited with status 1"_s;
    remote("access denied", u"org.freedesktop.DBus.Error.AccessDenied"_s, u"Rejected send message"_s)
        << int(SecretStatus::InteractionNotAllowed) << u"Rejected send message"_s;
    // GIO gives a name nobody registered a general I/O error code, which must not end as
    // NotAvailable like the I/O errors above.
    remote("unregistered name", u"org.example.Keyring.Error.Odd"_s, u"Odd failure"_s)
        << int(SecretStatus::InternalComponent) << u"Odd failure"_s;
}

void TestSecretStatusFromGError::mapsErrors()
{
    QFETCH(quint32, domain);
    QFETCH(int, code);
    QFETCH(QString, dbusName);
    QFETCH(QString, message);
    QFETCH(int, status);
    QFETCH(QString, systemMessage);

    // The temporaries of toUtf8() live until the end of the statement, which is enough because
    // GLib copies the text.
    GError* error = dbusName.isEmpty()
                        ? g_error_new_literal(GQuark(domain), code, message.toUtf8().constData())
                        : g_dbus_error_new_for_dbus_error(dbusName.toUtf8().constData(), message.toUtf8().constData());
    const SecretStatus mapped = secretStatusFromGError(error);
    // Freed before the comparisons, since a failing QCOMPARE returns at once and would leak it.
    // The status therefore needs its own copy of the message.
    g_error_free(error);

    QCOMPARE(mapped.code, status);
    QCOMPARE(mapped.message, systemMessage);
}

void TestSecretStatusFromGError::noErrorIsSuccess()
{
    // By GLib's convention an error pointer left null means that the call succeeded.
    QCOMPARE(secretStatusFromGError(nullptr), SecretStatus {});
}

TAMSO_TEST_GUILESS_MAIN(TestSecretStatusFromGError)

#include "TestSecretStatusFromGError.moc"

#include "platform/linux/secret/SecretStatusFromGError.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

namespace {

qint32 codeFor(const GError& error)
{
    if (error.domain == SECRET_ERROR) {
        switch (error.code) {
        case SECRET_ERROR_IS_LOCKED:
            return SecretStatus::InteractionNotAllowed;
        case SECRET_ERROR_NO_SUCH_OBJECT:
            return SecretStatus::ItemNotFound;
        default:
            return SecretStatus::InternalComponent;
        }
    }
    if (error.domain == G_IO_ERROR) {
        switch (error.code) {
        case G_IO_ERROR_CANCELLED:
            return SecretStatus::UserCanceled;
        case G_IO_ERROR_DBUS_ERROR:
            // The service answered, with an error name nobody registered.
            return SecretStatus::InternalComponent;
        default:
            // libsecret's own failures come as SECRET_ERROR: these are about
            // reaching the bus (no session bus, socket gone, time-out).
            return SecretStatus::NotAvailable;
        }
    }
    if (error.domain == G_DBUS_ERROR) {
        if (error.code == G_DBUS_ERROR_ACCESS_DENIED)
            return SecretStatus::InteractionNotAllowed;
        // No keyring daemon on the bus, none could be started, or it stopped answering.
        return SecretStatus::NotAvailable;
    }
    return SecretStatus::InternalComponent;
}

QString messageOf(const GError& error)
{
    GError* copy = g_error_copy(&error);
    g_dbus_error_strip_remote_error(copy);
    QString message = QString::fromUtf8(copy->message).trimmed();
    g_error_free(copy);
    return message;
}

} // namespace

SecretStatus secretStatusFromGError(const GError* error)
{
    if (!error)
        return {};
    return {codeFor(*error), messageOf(*error)};
}

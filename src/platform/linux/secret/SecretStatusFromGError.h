#pragma once

#include "platform/SecretStore.h"

#include <glib.h>

// The keychain status for a failure that libsecret or the bus reported, with the
// error's message (without the D-Bus error name) as the system message. Null
// means success.
SecretStatus secretStatusFromGError(const GError* error);

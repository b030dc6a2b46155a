#pragma once

#include "core/KeychainStore.h"
#include "core/SettingsStore.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeSecretStore.h"
#include "platform/fake/InMemoryUserDefaults.h"

// A settings store on defaults in memory, an empty keychain and no login
// items; `defaults` shows what the store saved.
struct InMemorySettings
{
    InMemoryUserDefaults defaults;
    FakeSecretStore secrets;
    KeychainStore keychain {secrets};
    FakeLoginItems loginItems;
    SettingsStore settings {defaults, keychain, loginItems, QString(), {}};
};

#pragma once

#include <QStringView>

#include <algorithm>

// Keys and tokens from outside (a sign-in callback, the keychain, a service's
// answer) end up in an "Authorization: Bearer" header. Only printable ASCII
// without blanks is taken: anything else could end the header and add others.
namespace BearerCredential {

inline bool isWellFormed(QStringView value)
{
    return !value.isEmpty()
           && std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
}

} // namespace BearerCredential

#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// Identifiers as our files keep them: the 36-character hyphenated form,
// written in upper case, read in either case and in no other form.
namespace CanonicalUuid {

// None for anything but 8-4-4-4-12 hexadecimal digits (QUuid::fromString
// would also take braces).
std::optional<QUuid> parse(const QString& text);
QString text(const QUuid& id);

} // namespace CanonicalUuid

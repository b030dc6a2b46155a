#pragma once

#include <QMap>
#include <QString>
#include <QStringView>

// The names users give the speakers of a transcript, keyed by speaker identifier.
namespace SpeakerNames {

// A speaker's label without a name: this, then the identifier.
inline constexpr QStringView labelPrefix = u"Speaker ";

// Longest name kept, in user-perceived characters.
constexpr qsizetype maximumLength = 40;

// Each name trimmed; blank ones dropped, the rest cut to maximumLength
// characters (a cut may end in a blank, which stays).
QMap<QString, QString> cleaned(const QMap<QString, QString>& names);

// Speakers "1" and "2" exchanged, for when the service numbered them the other
// way round: each takes the other's trimmed name, or the other's label when it
// has none ("Speaker 2" for speaker 1). The other names stay as they are.
QMap<QString, QString> swappedFirstTwo(const QMap<QString, QString>& names);

} // namespace SpeakerNames

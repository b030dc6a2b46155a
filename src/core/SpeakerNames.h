#pragma once

#include <QMap>
#include <QString>

// The names users give the speakers of a transcript, keyed by speaker identifier.
namespace SpeakerNames {

// Longest name kept, in user-perceived characters.
constexpr qsizetype maximumLength = 40;

// Each name trimmed; blank ones dropped, the rest cut to maximumLength
// characters (a cut may end in a blank, which stays).
QMap<QString, QString> cleaned(const QMap<QString, QString>& names);

} // namespace SpeakerNames

#pragma once

#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// The speaker labels of a transcript ("Speaker 2:") and the names the user gave
// them. Names are applied when text is shown, searched, copied or exported; the
// stored transcript is never rewritten.
namespace SpeakerLabels {

using Names = QMap<QString, QString>;

// "Speaker (\d+):" with no word boundary; group 1 is the speaker's identifier.
// Unicode-aware so that \d takes every decimal digit, not only ASCII ones.
const QRegularExpression& pattern();

// Identifiers of all labels in the text, each once, in order of first appearance.
QStringList numbers(const QString& text);

// The text with the label of each named speaker replaced by the name and ":".
// Only the label is replaced; the blank after it stays.
QString apply(const std::optional<Names>& names, const QString& text);

// The speaker's trimmed name, or "Speaker " and the identifier when it has none.
QString name(const QString& speaker, const Names& names);

} // namespace SpeakerLabels

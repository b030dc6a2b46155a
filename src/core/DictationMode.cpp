#include "core/DictationMode.h"

#include "platform/RawValue.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

std::optional<DictationMode> DictationMode::fromRawValue(QStringView rawValue)
{
    return caseWithRawValue(allCases(), rawValue);
}

QString DictationMode::rawValue() const
{
    switch (m_value) {
    case Note:
        return u"note"_s;
    case Clean:
        break;
    }
    return u"clean"_s;
}

QString DictationMode::process(const QString& text) const
{
    if (m_value == Clean) {
        return text;
    }

    // QString::trimmed() strips exactly the Unicode white space, line breaks included.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }

    // A sentence ends at . ! or ? followed by white space; a line break always
    // ends a piece. Unicode properties make \s cover more than ASCII blanks.
    static const QRegularExpression sentenceBreak(u"(?<=[.!?])\\s+|\\n+"_s,
                                                  QRegularExpression::UseUnicodePropertiesOption);

    QStringList bullets;
    qsizetype pieceStart = 0;
    const auto addPiece = [&](qsizetype end) {
        const QString piece = trimmed.mid(pieceStart, end - pieceStart).trimmed();
        if (!piece.isEmpty()) {
            bullets.append(u"\u2022 "_s + piece);
        }
    };
    for (auto it = sentenceBreak.globalMatch(trimmed); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        addPiece(match.capturedStart());
        pieceStart = match.capturedEnd();
    }
    addPiece(trimmed.size());
    return bullets.join(u'\n');
}

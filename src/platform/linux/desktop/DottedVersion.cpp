/*
 * Parses and compares dotted versions as lists of 64-bit numbers.
 */
#include "platform/linux/desktop/DottedVersion.h"

#include <algorithm>

std::optional<DottedVersion> DottedVersion::parse(QStringView text)
{
    DottedVersion version;
    // An empty part refuses the text, so "2." and "2..4" give none.
    for (const QStringView part : text.split(u'.')) {
        // toULongLong() would also take blanks and a sign.
        if (part.isEmpty() || !std::ranges::all_of(part, [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        bool ok = false;
        version.m_parts.append(part.toULongLong(&ok));
        // Digits alone can still overflow 64 bits; such a version is refused, not clipped.
        if (!ok)
            return std::nullopt;
    }
    return version;
}

std::strong_ordering operator<=>(const DottedVersion& a, const DottedVersion& b)
{
    const qsizetype count = std::max(a.m_parts.size(), b.m_parts.size());
    for (qsizetype i = 0; i < count; ++i) {
        // Pads the shorter version: 2.4 against 2.4.1 compares 0 with 1 last, so 2.4 is lower.
        const quint64 left = a.m_parts.value(i, 0);
        const quint64 right = b.m_parts.value(i, 0);
        if (left != right)
            return left <=> right;
    }
    return std::strong_ordering::equal;
}

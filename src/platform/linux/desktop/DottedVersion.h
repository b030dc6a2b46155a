#pragma once

#include <QList>
#include <QStringView>

#include <compare>
#include <optional>

// A version of dotted numbers ("2.10.1"), compared number by number, so 2.10
// comes after 2.9; missing trailing numbers count as 0, so 2.4 equals 2.4.0.
class DottedVersion
{
public:
    // None unless every part between the dots is a decimal number.
    static std::optional<DottedVersion> parse(QStringView text);

    friend std::strong_ordering operator<=>(const DottedVersion& a, const DottedVersion& b);
    friend bool operator==(const DottedVersion& a, const DottedVersion& b) { return a <=> b == 0; }

private:
    QList<quint64> m_parts;
};

#pragma once

#include <QStringView>

#include <optional>

// The case of a string-backed enumeration whose raw value is `rawValue`; none for
// any other text (the comparison is exact, as stored values are).
template<typename Cases>
std::optional<typename Cases::value_type> caseWithRawValue(const Cases& cases, QStringView rawValue)
{
    for (const auto& candidate : cases) {
        if (candidate.rawValue() == rawValue) {
            return candidate;
        }
    }
    return std::nullopt;
}

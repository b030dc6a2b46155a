#pragma once

#include <QStringView>

#include <array>
#include <optional>

// One of the fixed recognition languages: the code sent to the speech service
// and stored in the settings, the English name shown to the user, and the
// country whose flag stands beside it (several languages share one flag).
struct SupportedLanguage
{
    // Two lower-case letters (ISO 639-1).
    QStringView code;
    QStringView name;
    // Two lower-case letters, the name of the flag's file.
    QStringView countryCode;

    QStringView id() const { return code; }

    // Every language on offer, alphabetical by English name.
    static const std::array<SupportedLanguage, 60>& all();
    // The row whose code is exactly `code` (case-sensitive, not trimmed); none
    // for the empty string (automatic detection) and any other code.
    static std::optional<SupportedLanguage> find(QStringView code);

    friend bool operator==(const SupportedLanguage&, const SupportedLanguage&) = default;
};

size_t qHash(const SupportedLanguage& language, size_t seed = 0) noexcept;

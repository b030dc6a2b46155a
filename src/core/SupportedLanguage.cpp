/*
 * Holds the fixed table of languages and looks rows up by code. The table is built at compile time
 * and shared by all callers, and lookups scan it from the front, which is cheap at this size.
 */
#include "core/SupportedLanguage.h"

#include <QHashFunctions>

#include <algorithm>

const std::array<SupportedLanguage, 60>& SupportedLanguage::all()
{
    // The views point into string literals, which live as long as the program, so copied rows stay
    // valid. The array size must follow the number of rows: one row too many does not compile,
    // while one too few leaves a row of empty views at the end.
    static constexpr std::array<SupportedLanguage, 60> languages {{
        {u"af", u"Afrikaans", u"za"},   {u"sq", u"Albanian", u"al"},   {u"ar", u"Arabic", u"sa"},
        {u"az", u"Azerbaijani", u"az"}, {u"eu", u"Basque", u"es"},     {u"be", u"Belarusian", u"by"},
        {u"bn", u"Bengali", u"bd"},     {u"bs", u"Bosnian", u"ba"},    {u"bg", u"Bulgarian", u"bg"},
        {u"ca", u"Catalan", u"es"},     {u"zh", u"Chinese", u"cn"},    {u"hr", u"Croatian", u"hr"},
        {u"cs", u"Czech", u"cz"},       {u"da", u"Danish", u"dk"},     {u"nl", u"Dutch", u"nl"},
        {u"en", u"English", u"gb"},     {u"et", u"Estonian", u"ee"},   {u"fi", u"Finnish", u"fi"},
        {u"fr", u"French", u"fr"},      {u"gl", u"Galician", u"es"},   {u"de", u"German", u"de"},
        {u"el", u"Greek", u"gr"},       {u"gu", u"Gujarati", u"in"},   {u"he", u"Hebrew", u"il"},
        {u"hi", u"Hindi", u"in"},       {u"hu", u"Hungarian", u"hu"},  {u"id", u"Indonesian", u"id"},
        {u"it", u"Italian", u"it"},     {u"ja", u"Japanese", u"jp"},   {u"kn", u"Kannada", u"in"},
        {u"kk", u"Kazakh", u"kz"},      {u"ko", u"Korean", u"kr"},     {u"lv", u"Latvian", u"lv"},
        {u"lt", u"Lithuanian", u"lt"},  {u"mk", u"Macedonian", u"mk"}, {u"ms", u"Malay", u"my"},
        {u"ml", u"Malayalam", u"in"},   {u"mr", u"Marathi", u"in"},    {u"no", u"Norwegian", u"no"},
        {u"fa", u"Persian", u"ir"},     {u"pl", u"Polish", u"pl"},     {u"pt", u"Portuguese", u"pt"},
        {u"pa", u"Punjabi", u"in"},     {u"ro", u"Romanian", u"ro"},   {u"ru", u"Russian", u"ru"},
        {u"sr", u"Serbian", u"rs"},     {u"sk", u"Slovak", u"sk"},     {u"sl", u"Slovenian", u"si"},
        {u"es", u"Spanish", u"es"},     {u"sw", u"Swahili", u"ke"},    {u"sv", u"Swedish", u"se"},
        {u"tl", u"Tagalog", u"ph"},     {u"ta", u"Tamil", u"in"},      {u"te", u"Telugu", u"in"},
        {u"th", u"Thai", u"th"},        {u"tr", u"Turkish", u"tr"},    {u"uk", u"Ukrainian", u"ua"},
        {u"ur", u"Urdu", u"pk"},        {u"vi", u"Vietnamese", u"vn"}, {u"cy", u"Welsh", u"gb"},
    }};
    return languages;
}

std::optional<SupportedLanguage> SupportedLanguage::find(QStringView code)
{
    const auto& languages = all();
    // Compares each row's code by content and stops at the first match, so a code must appear
    // once: a second row with it would never be found. For "cy" the scan runs to the last row,
    // Welsh with the flag "gb".
    const auto found = std::ranges::find(languages, code, &SupportedLanguage::code);
    if (found == languages.end())
        return std::nullopt;
    return *found;
}

size_t qHash(const SupportedLanguage& language, size_t seed) noexcept
{
    // Hashes the same three fields that the defaulted equality compares, so equal languages get
    // equal hashes, as QHash and QSet require.
    return qHashMulti(seed, language.code, language.name, language.countryCode);
}

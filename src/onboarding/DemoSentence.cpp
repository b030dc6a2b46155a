/*
 * Keeps the sentences in a constant table and copies them into a hash on first use, which lookup
 * then searches with English as its fallback.
 */
#include "onboarding/DemoSentence.h"

#include <QLatin1StringView>

#include <array>
#include <utility>

namespace {

using namespace Qt::StringLiterals;

// Codes must be in lower case, since lookup lowers only its argument. The count must match the
// rows: a spare one would be an empty entry under the code "", and the automatic setting would get
// no text instead of English.
constexpr std::array<std::pair<QLatin1StringView, const char*>, 15> rows {{
    {"en"_L1, "Tamso is ready for my next idea."},
    {"da"_L1, "Tamso er klar til min næste idé."},
    {"sv"_L1, "Tamso är redo för min nästa idé."},
    {"no"_L1, "Tamso er klar for min neste idé."},
    {"nb"_L1, "Tamso er klar for min neste idé."},
    {"fi"_L1, "Tamso on valmis seuraavaan ideaani."},
    {"is"_L1, "Tamso er tilbúið fyrir næstu hugmynd mína."},
    {"de"_L1, "Tamso ist bereit für meine nächste Idee."},
    {"nl"_L1, "Tamso is klaar voor mijn volgende idee."},
    {"fr"_L1, "Tamso est prêt pour ma prochaine idée."},
    {"es"_L1, "Tamso está listo para mi próxima idea."},
    {"it"_L1, "Tamso è pronto per la mia prossima idea."},
    {"pt"_L1, "A Tamso está pronta para a minha próxima ideia."},
    {"pl"_L1, "Tamso jest gotowy na mój następny pomysł."},
    {"et"_L1, "Tamso on valmis minu järgmiseks ideeks."},
}};

} // namespace

const QHash<QString, QString>& DemoSentence::sentences()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> built;
        for (const auto& [code, sentence] : rows)
            built.insert(code, QString::fromUtf8(sentence));
        return built;
    }();
    return table;
}

QString DemoSentence::lookup(const QString& code)
{
    const QHash<QString, QString>& table = sentences();
    // "DE" becomes "de" and finds German; "pt-BR" becomes "pt-br", which is no key, and gives
    // English.
    return table.value(code.toLower(), table.value(u"en"_s));
}

/*
 * Loads the font files first and collects the families they really provide, then maps the missing
 * ones. The order matters, since the substitutions are decided from that collected list.
 */
#include "design/FontRegistrar.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

using namespace Qt::StringLiterals;

const QList<FontRegistrar::Face>& FontRegistrar::faces()
{
    static const QList<Face> faces {
        {u"Alliance No.2"_s, u"Inter"_s},
        {u"0xProto"_s, u"JetBrains Mono"_s},
        {u"KVictorTrial-40Regular"_s, u"EB Garamond"_s},
    };
    return faces;
}

void FontRegistrar::registerBundledFonts(const QString& resourceFolder)
{
    if (resourceFolder.isEmpty())
        return;
    const QDir fonts(resourceFolder + u"/Fonts"_s);
    QStringList registered;
    const QStringList files = fonts.entryList({u"*.otf"_s, u"*.ttf"_s}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& file : files) {
        const int id = QFontDatabase::addApplicationFont(fonts.filePath(file));
        // A file Qt cannot load gives −1 and is passed over; one file may provide several
        // families.
        if (id >= 0)
            registered += QFontDatabase::applicationFontFamilies(id);
    }
    for (const Face& face : faces()) {
        if (!registered.contains(face.family) && registered.contains(face.standIn))
            QFont::insertSubstitution(face.family, face.standIn);
    }
}

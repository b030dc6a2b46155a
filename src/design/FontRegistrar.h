#pragma once

#include <QString>
#include <QStringList>

// The typefaces the app's windows name: registered for this process from the
// "Fonts" folder of the app's resources, before any window is shown.
class FontRegistrar
{
public:
    // A family the app's views ask for, and the freely licensed face the build
    // ships in its place while the app's own face is not at hand.
    struct Face
    {
        QString family;
        QString standIn;
    };

    FontRegistrar() = delete;

    static const QList<Face>& faces();

    // Registers every font file in "<resourceFolder>/Fonts", in name order; then
    // each family of faces() that no file provided is served by its stand-in,
    // when that one was registered. A missing folder or file registers nothing
    // and reports nothing.
    static void registerBundledFonts(const QString& resourceFolder);
};

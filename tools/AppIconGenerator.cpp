// Draws the app's icon for the desktop's icon theme: the app's own waveform
// glyph, in paper on a forest tile. Arguments: the theme's folder, then the
// sizes in pixels; writes "<n>x<n>/apps/com.tamso.rorev.png" under the folder
// for each. Run by the build.
#include "design/TamsoAppIcon.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <icon theme folder> <size>...\n", argv[0]);
        return 2;
    }
    const QDir theme(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "not an icon size: %s\n", argv[i]);
            return 2;
        }
        const QString folder = u"%1x%1/apps"_s.arg(size);
        if (!theme.mkpath(folder)
            || !TamsoAppIcon::image(size).save(theme.filePath(folder + u"/com.tamso.rorev.png"_s))) {
            std::fprintf(stderr, "cannot write the %d pixel icon under %s\n", size, argv[1]);
            return 1;
        }
    }
    return 0;
}

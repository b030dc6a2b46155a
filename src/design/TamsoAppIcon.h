#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

#include <array>

// The app's icon: its waveform glyph in paper on a forest tile, as the desktop's
// hicolor theme holds it (drawn at build time) and every window of the app
// carries it in title bars, task bars and the window switcher.
class TamsoAppIcon
{
public:
    static const QColor tileColor;
    static const QColor inkColor;
    // The sizes the build draws for the icon theme.
    static constexpr std::array sizes {16, 22, 24, 32, 48, 64, 128, 256, 512};

    // Up to this size the tile and the bars lie on whole pixels: a stroke
    // between pixels blurs them into the tile.
    static constexpr int wholePixelSize = 48;

    // The icon drawn `size` pixels square.
    static QImage image(int size);

    // The icon for the application's windows: the icon theme's images that came
    // with this copy of the app (the hicolor folder beside `resourceFolder`, in
    // the build tree and installed alike), else the desktop's icon theme's, else
    // drawn here.
    static QIcon forApplication(const QString& resourceFolder);
};

#pragma once

#include <QColor>

// The named colours of every window and panel, in sRGB. Each is made on first
// use, so other statics may read them while they are initialised.
namespace TamsoPalette {

const QColor& paper();
const QColor& surface();
const QColor& surfaceRaised();
const QColor& ink();
const QColor& forest();
const QColor& forestDeep();
const QColor& border();
const QColor& plusInk();
const QColor& tabTrack();
const QColor& volt();
const QColor& warmTint();
const QColor& crimson();
const QColor& honeyInk();

// Black at low opacity: hairlines, hover fills, the switch's off track.
const QColor& alpha4();
const QColor& alpha8();
const QColor& alpha12();
const QColor& alpha20();

// Ink (not black) at higher opacity: secondary text, the switch's off thumb.
const QColor& alpha32();
const QColor& alpha40();
const QColor& alpha48();
const QColor& alpha56();
const QColor& alpha72();

} // namespace TamsoPalette

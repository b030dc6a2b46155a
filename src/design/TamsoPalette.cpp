/*
 * Hands out shared colours, each held in a function-local static that is built on the first call
 * and then returned by reference. Callers that want a variant must copy the colour and change the
 * copy.
 */
#include "design/TamsoPalette.h"

namespace {

QColor translucent(int red, int green, int blue, float opacity)
{
    // In a byte, 0.04 would become 10 of 255, about 0.039.
    QColor colour(red, green, blue);
    // Kept at QColor's 16-bit precision, not rounded to a byte.
    colour.setAlphaF(opacity);
    return colour;
}

} // namespace

namespace TamsoPalette {

// clang-format off
const QColor& paper() { static const QColor colour(251, 249, 243); return colour; }
// TamsoMesh falls back to this when a texture is missing, and its widget promises opaque painting,
// so this colour must stay without transparency.
const QColor& surface() { static const QColor colour(255, 253, 248); return colour; }
const QColor& surfaceRaised() { static const QColor colour(255, 254, 250); return colour; }
const QColor& ink() { static const QColor colour(38, 38, 38); return colour; }
// Also fills the square TamsoMark draws when it has no image.
const QColor& forest() { static const QColor colour(27, 77, 63); return colour; }
const QColor& forestDeep() { static const QColor colour(18, 54, 44); return colour; }
const QColor& border() { static const QColor colour(237, 237, 237); return colour; }
const QColor& plusInk() { static const QColor colour(201, 201, 201); return colour; }
const QColor& tabTrack() { static const QColor colour(248, 245, 238); return colour; }
const QColor& volt() { static const QColor colour(207, 224, 217); return colour; }
const QColor& warmTint() { static const QColor colour(242, 239, 230); return colour; }
const QColor& crimson() { static const QColor colour(139, 35, 49); return colour; }
const QColor& honeyInk() { static const QColor colour(106, 84, 19); return colour; }

const QColor& alpha4() { static const QColor colour = translucent(0, 0, 0, 0.04f); return colour; }
const QColor& alpha8() { static const QColor colour = translucent(0, 0, 0, 0.08f); return colour; }
const QColor& alpha12() { static const QColor colour = translucent(0, 0, 0, 0.12f); return colour; }
const QColor& alpha20() { static const QColor colour = translucent(0, 0, 0, 0.20f); return colour; }

// These five repeat the components of ink() as literals, so a change to ink() does not reach them
// and has to be made here too.
const QColor& alpha32() { static const QColor colour = translucent(38, 38, 38, 0.32f); return colour; }
const QColor& alpha40() { static const QColor colour = translucent(38, 38, 38, 0.40f); return colour; }
const QColor& alpha48() { static const QColor colour = translucent(38, 38, 38, 0.48f); return colour; }
// The default tint of TamsoQuietButtonStyle, so changing it recolours those buttons as well.
const QColor& alpha56() { static const QColor colour = translucent(38, 38, 38, 0.56f); return colour; }
const QColor& alpha72() { static const QColor colour = translucent(38, 38, 38, 0.72f); return colour; }
// clang-format on

} // namespace TamsoPalette

/*
 * Builds fonts for three families from sizes in pixels and works out line spacing that holds
 * despite Qt's whole-pixel drawing. The font makers all go through fontAt(), which converts the
 * size with the screen's logical DPI. renderScale() converts back with the same DPI, so the two
 * must stay in step. lineSpacing() combines it with faceExists() to get the natural line height.
 */
#include "design/TamsoType.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

qreal logicalDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96;
}

// A font of `family` asking for `size` pixels, fractions included:
// setPixelSize takes integers only, so the size goes through points at the
// screen's logical DPI. Qt still draws it at whole pixels; see renderScale().
QFont fontAt(const QString& family, qreal size)
{
    QFont font(family);
    // At 96 DPI, 10.5 pixels become 7.875 points.
    font.setPointSizeF(size * 72 / logicalDpi());
    return font;
}

} // namespace

const QString TamsoType::sansFamily = u"Alliance No.2"_s;
const QString TamsoType::monoFamily = u"0xProto"_s;
const QString TamsoType::displayFamily = u"KVictorTrial-40Regular"_s;

QFont TamsoType::sans(qreal size, QFont::Weight weight)
{
    QFont font = fontAt(sansFamily, size);
    font.setWeight(weight);
    return font;
}

QFont TamsoType::mono(qreal size, QFont::Weight weight)
{
    QFont font = fontAt(monoFamily, size);
    if (weight != QFont::Normal)
        font.setWeight(weight);
    return font;
}

QFont TamsoType::monoTracked(qreal size, qreal tracking)
{
    QFont font = mono(size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

QFont TamsoType::display(qreal size)
{
    return fontAt(displayFamily, size);
}

bool TamsoType::faceExists(const QString& face)
{
    // Qt keeps substitutions in lower case.
    const QStringList families = QFontDatabase::families();
    const auto known = [&](const QString& family) {
        return families.contains(family, Qt::CaseInsensitive);
    };
    const QStringList substitutes = QFont::substitutes(face);
    return known(face) || std::any_of(substitutes.begin(), substitutes.end(), known);
}

qreal TamsoType::renderScale(const QFont& font)
{
    // pixelSize() is −1 for a font sized in points, as those from fontAt() are, so the size is
    // worked back from the points: 7.875 gives 10.5 again.
    const qreal asked = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * logicalDpi() / 72;
    const int drawn = QFontInfo(font).pixelSize();
    // Without a usable size on either side the scale is 1, which also avoids dividing by zero.
    return asked > 0 && drawn > 0 ? asked / drawn : 1.0;
}

qreal TamsoType::lineSpacing(qreal size, qreal ratio, const QString& face)
{
    const QFont font = fontAt(face, size);
    // For a missing face of size 20, a ratio of 1.5 gives 30 − 24 = 6 extra, while 1.1 gives 22 −
    // 24, held at 0.
    const qreal natural = faceExists(face) ? QFontMetricsF(font).lineSpacing() * renderScale(font) : 1.2 * size;
    return std::max<qreal>(0, size * ratio - natural);
}

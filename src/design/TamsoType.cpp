#include "design/TamsoType.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A font of `family` whose pixel size is `size`, fractions included:
// setPixelSize takes integers only, so the size goes through points at the
// screen's logical DPI.
QFont fontAt(const QString& family, qreal size)
{
    QFont font(family);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96;
    font.setPointSizeF(size * 72 / dpi);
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

qreal TamsoType::lineSpacing(qreal size, qreal ratio, const QString& face)
{
    const qreal natural = faceExists(face) ? QFontMetricsF(fontAt(face, size)).lineSpacing() : 1.2 * size;
    return std::max<qreal>(0, size * ratio - natural);
}

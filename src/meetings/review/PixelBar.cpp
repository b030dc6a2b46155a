/*
 * Draws a share as a row of fixed-size cells and speaks it as a whole percent. Painting and speech
 * both start from the same stored share, but round it differently: cells round up, percent rounds
 * to nearest.
 */
#include "meetings/review/PixelBar.h"

#include "design/StaticTextAccessible.h"
#include "design/TamsoPalette.h"
#include "meetings/review/MeetingReviewTexts.h"

#include <QAccessible>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Null for other classes lets Qt ask its remaining factories. The lambda reads the share when the
// text is asked for.
QAccessibleInterface* pixelBarAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String("PixelBar"))
        return nullptr;
    auto* bar = static_cast<PixelBar*>(object);
    return new StaticTextAccessible(bar, [bar] { return PixelBar::spokenShare(bar->share()); });
}

} // namespace

PixelBar::PixelBar(double share, int cells, QWidget* parent)
    : QWidget(parent)
    , m_share(share)
    , m_cells(std::max(0, cells))
{
    // A local static is initialised once, so later bars do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(pixelBarAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int PixelBar::filledCells(double share, int cells)
{
    if (cells <= 0 || !std::isfinite(share) || share <= 0)
        return 0;
    // The smallest whole number not below share × cells, compared as i < share × cells.
    const double product = share * cells;
    // Also keeps a product too large for int away from the cast below.
    if (product >= cells)
        return cells;
    // A share of 0.13 over 36 cells gives 4.68, so 5 cells are filled.
    return std::clamp(int(std::ceil(product)), 0, cells);
}

long long PixelBar::percent(double share)
{
    if (!std::isfinite(share))
        return 0;
    // llround of what no long long holds is unspecified.
    return std::llround(std::clamp(share * 100, -1e15, 1e15));
}

QString PixelBar::spokenShare(double share)
{
    return QString::number(percent(share)) + MeetingReviewTexts::percent.toString();
}

QSize PixelBar::sizeHint() const
{
    // One gap fewer than cells: 36 cells take 36 × 5 + 35 × 2 = 250.
    const qreal width = m_cells == 0 ? 0 : m_cells * cellSize.width() + (m_cells - 1) * cellSpacing;
    return QSize(int(std::ceil(width)), int(cellSize.height()));
}

QSize PixelBar::minimumSizeHint() const
{
    return QSize(0, int(cellSize.height()));
}

void PixelBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int filled = filledCells(m_share, m_cells);
    const qreal top = (height() - cellSize.height()) / 2;
    for (int index = 0; index < m_cells; ++index) {
        const QRectF cell(QPointF(index * (cellSize.width() + cellSpacing), top), cellSize);
        // At width 100 the cell at 98 is drawn cut off, and the one at 105 ends the loop.
        if (cell.left() >= width())
            break;
        painter.fillRect(cell, index < filled ? TamsoPalette::forest() : TamsoPalette::alpha8());
    }
}

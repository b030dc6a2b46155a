/*
 * Places the items in one pass that both sizing and layout share: placements() computes a
 * rectangle per item, sizeHint() unites those rectangles and setGeometry() applies them. Nothing
 * is cached, so each call reads the items' current fonts, margins and hints. The layout owns its
 * items until takeAt() hands one to the caller.
 */
#include "design/FirstBaselineLayout.h"

#include <QFontMetricsF>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// An item without a widget counts as ascent 0, so it puts its top on the baseline.
qreal ascentOf(const QLayoutItem& item)
{
    const QWidget* widget = item.widget();
    if (!widget)
        return 0;
    return widget->contentsMargins().top() + QFontMetricsF(widget->font()).ascent();
}

} // namespace

FirstBaselineLayout::FirstBaselineLayout(qreal spacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FirstBaselineLayout::~FirstBaselineLayout()
{
    qDeleteAll(m_items);
}

void FirstBaselineLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

int FirstBaselineLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* FirstBaselineLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem* FirstBaselineLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

QList<QRect> FirstBaselineLayout::placements(const QPoint& origin) const
{
    qreal baseline = 0;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            baseline = std::max(baseline, ascentOf(*item));
    QList<QRect> rects;
    qreal x = origin.x();
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            // A null rectangle keeps the indexes in step with m_items; setGeometry() skips it, and
            // it adds nothing to the union in sizeHint().
            rects.append(QRect());
            continue;
        }
        const QSize size = item->sizeHint();
        // The tallest ascent stays at the top and the others move down: with ascents 20 and 12 the
        // tops are 0 and 8.
        const int top = origin.y() + int(std::round(baseline - ascentOf(*item)));
        rects.append(QRect(int(std::round(x)), top, size.width(), size.height()));
        // x stays fractional and is rounded per item, so a fractional spacing does not build up an
        // error.
        x += size.width() + m_spacing;
    }
    return rects;
}

QSize FirstBaselineLayout::sizeHint() const
{
    QRect bounds;
    for (const QRect& rect : placements(QPoint(0, 0)))
        bounds |= rect;
    return bounds.size();
}

QSize FirstBaselineLayout::minimumSize() const
{
    return sizeHint();
}

void FirstBaselineLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QList<QRect> rects = placements(rect.topLeft());
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (!rects.at(i).isNull())
            m_items.at(i)->setGeometry(rects.at(i));
}

/*
 * Lays out and paints a scroll bar as a plain slot with a knob, leaving other controls to the
 * Fusion style. subControlRect() turns the bar's range, page step and slider position into
 * rectangles, and both hit-testing and painting ask it where the knob is. The complex-control
 * overrides first check that they were given a scroll bar with slider options and otherwise pass
 * the call on to QProxyStyle.
 */
#include "design/TamsoScroller.h"

#include "design/TamsoPalette.h"

#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool hasRange(const QStyleOptionSlider& bar)
{
    return bar.maximum > bar.minimum;
}

// `start` and `length` along the bar, as a rectangle across its whole width.
QRect along(const QStyleOptionSlider& bar, int start, int length)
{
    const QRect track = bar.rect;
    if (bar.orientation == Qt::Vertical)
        return QRect(track.left(), track.top() + start, track.width(), length);
    // Offsets count from the left; visualRect() mirrors the result when the bar's direction is
    // right-to-left.
    return QStyle::visualRect(bar.direction, track, QRect(track.left() + start, track.top(), length, track.height()));
}

} // namespace

QColor TamsoScroller::slotColour()
{
    QColor colour = TamsoPalette::ink();
    colour.setAlphaF(0.04f);
    return colour;
}

QColor TamsoScroller::knobColour()
{
    return QColor::fromRgbF(184 / 255.0f, 144 / 255.0f, 40 / 255.0f, 0.45f);
}

TamsoScroller::TamsoScroller()
    : QProxyStyle(u"Fusion"_s)
{
}

int TamsoScroller::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_ScrollBarExtent)
        return extent;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

// A vertical bar 300 high with values 0 to 700 and a page step of 300 gets a knob of 300 * 300 /
// 1000 = 90, if the style's minimum is no larger. That leaves 210 of travel, so a slider position
// of 350 puts the knob's start at 105.
QRect TamsoScroller::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                    const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);

    const int length = bar->orientation == Qt::Vertical ? bar->rect.height() : bar->rect.width();
    // With nothing to scroll the knob takes the whole length, which leaves both page areas empty.
    int knob = length;
    if (hasRange(*bar)) {
        // The knob shows the visible share of the whole, never shorter than the style's minimum.
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        const qint64 page = std::max(bar->pageStep, 0);
        // Worked out in 64 bits because length times page can exceed an int. The divisor is above
        // zero because the range is.
        const int proportional = int(qint64(length) * page / (range + page));
        // std::clamp() needs a lower bound no greater than the upper one, so the minimum is cut to
        // the length of a very short bar.
        const int shortest = std::min(pixelMetric(PM_ScrollBarSliderMin, option, widget), length);
        knob = std::clamp(proportional, shortest, length);
    }
    const int start =
        sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - knob, bar->upsideDown);
    switch (sub) {
    case SC_ScrollBarGroove:
        return bar->rect;
    case SC_ScrollBarSlider:
        return along(*bar, start, knob);
    case SC_ScrollBarSubPage:
        return along(*bar, 0, start);
    case SC_ScrollBarAddPage:
        return along(*bar, start + knob, length - start - knob);
    default:
        // No arrow buttons.
        return {};
    }
}

QStyle::SubControl TamsoScroller::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                        const QPoint& position, const QWidget* widget) const
{
    if (control != CC_ScrollBar || !qstyleoption_cast<const QStyleOptionSlider*>(option))
        return QProxyStyle::hitTestComplexControl(control, option, position, widget);
    // These parts meet without overlapping, and the groove covers them all, so it is only the
    // fallback after them.
    for (const SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
        if (subControlRect(control, option, sub, widget).contains(position))
            return sub;
    return option->rect.contains(position) ? SC_ScrollBarGroove : SC_None;
}

void TamsoScroller::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                       const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The same in every state: no hover or pressed look.
    painter->save();
    painter->fillRect(bar->rect, slotColour());
    if (hasRange(*bar)) {
        QRectF knob = subControlRect(control, option, SC_ScrollBarSlider, widget);
        if (bar->orientation == Qt::Vertical)
            knob.adjust(knobInset, 0, -knobInset, 0);
        else
            knob.adjust(0, knobInset, 0, -knobInset);
        // The inset of 4.5 puts the knob's long edges on half pixels: on a bar 15 wide it spans
        // 4.5 to 10.5.
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillRect(knob, knobColour());
    }
    painter->restore();
}

#pragma once

#include <QProxyStyle>

// The look of the scroll view's one scroll bar: a faint slot the whole length
// of the bar, no arrow buttons, and a narrow square gold knob. Painting and
// hit-testing share the geometry of subControlRect(), so the knob drags where
// it is drawn. The knob shows only while there is something to scroll.
class TamsoScroller : public QProxyStyle
{
    Q_OBJECT

public:
    // The width of a classic, always-shown scroll bar.
    static constexpr int extent = 15;
    // The knob is narrower than the bar by this much on each side.
    static constexpr qreal knobInset = 4.5;

    static QColor slotColour();
    static QColor knobColour();

    TamsoScroller();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& position,
                                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

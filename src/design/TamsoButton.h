#pragma once

#include "design/AnimatedValue.h"
#include "design/TamsoButtonStyle.h"

#include <QAbstractButton>

class Clock;
class QPainter;
class Scheduler;

// Draws a button of `style` filling `body`: `shownText` where `text` would be,
// cut to its width, hovered by `hoverAmount` (0 to 1). Scale and dimming are
// the caller's.
void paintTamsoButton(QPainter& painter, const QRectF& body, const TamsoButtonStyle& style, const QString& text,
                      const QString& shownText, qreal hoverAmount);

// The body a button of `style` takes for `text`: its label with the style's
// padding, at least the style's height.
QSizeF tamsoButtonBodySize(const TamsoButtonStyle& style, const QString& text);

// A push button in one of the four styles. It keeps only hover, press and
// their animations; what it does is the caller's, through clicked().
class TamsoButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr qreal pressedScale = 0.97;
    static constexpr qreal disabledOpacity = 0.6;
    static constexpr double transitionSeconds = 0.15;

    TamsoButton(const QString& text, TamsoButtonStyle style, const Clock& clock, Scheduler& scheduler,
                QWidget* parent = nullptr);

    const TamsoButtonStyle& buttonStyle() const { return m_style; }
    void setButtonStyle(TamsoButtonStyle style);

    bool isHovering() const { return m_hovering; }
    // Hover and press count only while enabled; the danger style always counts
    // its hover, since it looks the same disabled.
    bool effectiveHover() const;
    bool effectivePress() const;

    // The shown state, moving while an animation runs.
    qreal scale() const { return m_scale.value(); }
    qreal hoverAmount() const { return m_hoverAmount.value(); }
    qreal opacity() const;

    // The drawn button; the rest of the widget is room for its shadow.
    QRectF bodyRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // What the label shows now; its size is always that of text().
    virtual QString shownLabel() const { return text(); }
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool isSolid() const { return std::holds_alternative<TamsoSolidButtonStyle>(m_style); }
    bool isDanger() const { return std::holds_alternative<TamsoDangerButtonStyle>(m_style); }
    bool animatesHover() const;
    QMargins shadowMargins() const;
    void applySizePolicy();
    void followState();

    TamsoButtonStyle m_style;
    bool m_hovering = false;
    AnimatedValue<double> m_scale;
    AnimatedValue<double> m_hoverAmount;
};

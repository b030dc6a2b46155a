/*
 * Sizes, animates and paints a button whose look is one of several style types held in a variant.
 * Pointer, press, enabled and style changes all lead to followState, which sends the scale and the
 * hover amount towards their new targets; these request repaints as they move, and painting reads
 * their current values. Measuring and painting share the same font, padding and scale helpers, so
 * a change to one of these affects both. A solid button's widget is larger than its visible body,
 * which leaves room for the shadow.
 */
#include "design/TamsoButton.h"

#include "design/ControlPainters.h"
#include "design/SoftShadow.h"
#include "design/TamsoChevron.h"
#include "design/TamsoGrain.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal chevronSize = 12;
constexpr qreal chevronSpacing = 8;
constexpr qreal smallButtonHeight = 30;
constexpr qreal largeSolidHeight = 38;
// The solid button's shadow: black at 5 %, radius 1, one point down.
const QColor solidShadowColour = QColor::fromRgbF(0, 0, 0, 0.05f);
constexpr qreal solidShadowRadius = 1;
constexpr QPointF solidShadowOffset(0, 1);

// Multiplies the alpha the colour already has, so an amount of 0 makes it invisible and 1 leaves
// it unchanged.
QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

qreal horizontalPadding(const TamsoButtonStyle& style)
{
    return std::visit(
        [](const auto& look) -> qreal {
            using Look = std::decay_t<decltype(look)>;
            if constexpr (std::is_same_v<Look, TamsoSolidButtonStyle>)
                return look.large ? 20 : 16;
            else if constexpr (std::is_same_v<Look, TamsoQuietButtonStyle>)
                return 10;
            else
                return 16;
        },
        style);
}

// A large solid button ignores the height in its style and uses 38. These are lower bounds: a
// taller label still makes the body grow.
qreal minimumBodyHeight(const TamsoButtonStyle& style)
{
    return std::visit(
        [](const auto& look) -> qreal {
            using Look = std::decay_t<decltype(look)>;
            if constexpr (std::is_same_v<Look, TamsoSolidButtonStyle>)
                return look.large ? largeSolidHeight : look.height;
            else if constexpr (std::is_same_v<Look, TamsoOutlineButtonStyle>)
                return look.height;
            else
                return smallButtonHeight;
        },
        style);
}

QFont labelFont(const TamsoButtonStyle& style)
{
    const auto* solid = std::get_if<TamsoSolidButtonStyle>(&style);
    return TamsoType::sans(solid && solid->large ? 13.5 : 12);
}

// Only the solid and outline looks can fill the width; the others keep the width of their content.
bool isFullWidth(const TamsoButtonStyle& style)
{
    if (const auto* solid = std::get_if<TamsoSolidButtonStyle>(&style))
        return solid->fullWidth;
    if (const auto* outline = std::get_if<TamsoOutlineButtonStyle>(&style))
        return outline->fullWidth;
    return false;
}

} // namespace

// The two animated values start at rest, 1 for the scale and 0 for hover, which fits a new button,
// so no first followState is needed.
TamsoButton::TamsoButton(const QString& text, TamsoButtonStyle style, const Clock& clock, Scheduler& scheduler,
                         QWidget* parent)
    : QAbstractButton(parent)
    , m_style(std::move(style))
    , m_scale(1.0, clock, scheduler, [this] { update(); })
    , m_hoverAmount(0.0, clock, scheduler, [this] { update(); })
{
    setText(text);
    applySizePolicy();
    connect(this, &QAbstractButton::pressed, this, &TamsoButton::followState);
    connect(this, &QAbstractButton::released, this, &TamsoButton::followState);
}

// The new style must be stored first, because the size, the reaction while disabled and the way
// hover moves all depend on it.
void TamsoButton::setButtonStyle(TamsoButtonStyle style)
{
    m_style = std::move(style);
    applySizePolicy();
    updateGeometry();
    followState();
    update();
}

// The pointer flag is kept while the button is disabled, so enabling it under a resting pointer
// brings the hover look back. A danger button reacts even when disabled, and is not faded either.
bool TamsoButton::effectiveHover() const
{
    return m_hovering && (isEnabled() || isDanger());
}

bool TamsoButton::effectivePress() const
{
    return isDown() && (isEnabled() || isDanger());
}

qreal TamsoButton::opacity() const
{
    return isEnabled() || isDanger() ? 1.0 : disabledOpacity;
}

// Takes off the same margins that sizeHint adds, so the body gets back the size it was measured
// for.
QRectF TamsoButton::bodyRect() const
{
    return QRectF(rect()).marginsRemoved(shadowMargins().toMarginsF());
}

// Measures the real text, not the label being shown, so a changing label does not resize the
// button. A large solid button with text 100 wide gets a body 140 wide, 20 on each side; a chevron
// adds another 20 for itself and its gap.
QSizeF tamsoButtonBodySize(const TamsoButtonStyle& style, const QString& text)
{
    const QFont font = labelFont(style);
    const QFontMetricsF metrics(font);
    const qreal scale = TamsoType::renderScale(font);
    qreal contentWidth = metrics.horizontalAdvance(text) * scale;
    qreal contentHeight = metrics.height() * scale;
    if (const auto* outline = std::get_if<TamsoOutlineButtonStyle>(&style); outline && outline->chevron) {
        contentWidth += chevronSize + chevronSpacing;
        contentHeight = std::max(contentHeight, chevronSize);
    }
    return {contentWidth + 2 * horizontalPadding(style), std::max(contentHeight, minimumBodyHeight(style))};
}

// Fractions are rounded up so the label is not cut. A solid body of 140 by 38 becomes a widget of
// 142 by 42 with the shadow's margins.
QSize TamsoButton::sizeHint() const
{
    const QSizeF body = tamsoButtonBodySize(m_style, text());
    const QMargins margins = shadowMargins();
    return QSize(qCeil(body.width()) + margins.left() + margins.right(),
                 qCeil(body.height()) + margins.top() + margins.bottom());
}

// A full-width button may be squeezed to nothing by its layout, though its height is kept; the
// others do not go below their content.
QSize TamsoButton::minimumSizeHint() const
{
    return isFullWidth(m_style) ? QSize(0, sizeHint().height()) : sizeHint();
}

void TamsoButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    followState();
    QAbstractButton::enterEvent(event);
}

void TamsoButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    followState();
    QAbstractButton::leaveEvent(event);
}

void TamsoButton::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging off a pressed button lifts it without a released() signal.
    QAbstractButton::mouseMoveEvent(event);
    // Must follow the base class call, which updates the down state that is read here.
    followState();
}

void TamsoButton::changeEvent(QEvent* event)
{
    // Enabling or disabling can change both targets without the pointer moving.
    if (event->type() == QEvent::EnabledChange)
        followState();
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

bool TamsoButton::animatesHover() const
{
    return std::holds_alternative<TamsoSolidButtonStyle>(m_style)
           || std::holds_alternative<TamsoOutlineButtonStyle>(m_style);
}

QMargins TamsoButton::shadowMargins() const
{
    if (!isSolid())
        return {};
    // Whole points, so the body stays on the pixel grid. Each side gets the room of the
    // farther of it and its opposite: the body stays in the middle of the widget, so a
    // layout that centres the widget in a row puts the title where the row's other
    // buttons have theirs.
    const QMarginsF reach = SoftShadow::reach(solidShadowRadius, solidShadowOffset);
    // With a radius of 1 and an offset of one point down, the reach is 1 at the sides, 0 above and
    // 2 below, so the margins become 1 across and 2 down, above as well as below.
    const int across = qCeil(std::max(reach.left(), reach.right()));
    const int down = qCeil(std::max(reach.top(), reach.bottom()));
    return QMargins(across, down, across, down);
}

void TamsoButton::applySizePolicy()
{
    setSizePolicy(isFullWidth(m_style) ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Brings both animations in line with the current state, and may be called at any time, however
// often.
void TamsoButton::followState()
{
    const double scaleTarget = effectivePress() ? pressedScale : 1.0;
    // Compared with the target, not the current value: mouse moves call this repeatedly, and
    // restarting a running transition each time would keep it from finishing on schedule.
    if (m_scale.target() != scaleTarget)
        m_scale.animateTo(scaleTarget, EaseOut {transitionSeconds});
    const double hoverTarget = effectiveHover() ? 1.0 : 0.0;
    // Looks that do not animate hover jump straight to 0 or 1, which their painting relies on.
    if (m_hoverAmount.target() != hoverTarget) {
        if (animatesHover())
            m_hoverAmount.animateTo(hoverTarget, EaseOut {transitionSeconds});
        else
            m_hoverAmount.setValue(hoverTarget);
    }
    // Needed even when neither target changed, since the opacity follows the enabled state and has
    // no animation to request a repaint.
    update();
}

void TamsoButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintWithGroupOpacity(painter, *this, opacity(), [this](QPainter& layer) {
        // Scaling around the body's centre shrinks a pressed button evenly; the widget's own
        // centre is the same point, as the margins are symmetrical.
        scaleAround(layer, bodyRect().center(), scale());
        paintTamsoButton(layer, bodyRect(), m_style, text(), shownLabel(), hoverAmount());
    });
}

// Needs no widget, only a painter and a body. The real text fixes the label's width and position
// while the shown text is what gets drawn, so a scrambled label does not make its surroundings
// move.
void paintTamsoButton(QPainter& painter, const QRectF& body, const TamsoButtonStyle& style, const QString& text,
                      const QString& shownText, qreal hover)
{
    const qreal padding = horizontalPadding(style);
    const QFont font = labelFont(style);
    // The large label's 13.5 points are drawn exactly, not at Qt's whole 14.
    const qreal scale = TamsoType::renderScale(font);
    const qreal labelWidth = QFontMetricsF(font).horizontalAdvance(text) * scale;
    QColor foreground;

    std::visit(
        [&](const auto& look) {
            using Look = std::decay_t<decltype(look)>;
            if constexpr (std::is_same_v<Look, TamsoSolidButtonStyle>) {
                // Drawn before the fill, which then covers the part of the shadow beneath the
                // body.
                SoftShadow::paint(painter, body, 0, solidShadowColour, solidShadowRadius, solidShadowOffset);
                painter.fillRect(body, motion::interpolate(TamsoPalette::forest(), TamsoPalette::forestDeep(), hover));
                TamsoGrain::paintLayer(painter, body, 0.7);
                foreground = Qt::white;
            } else if constexpr (std::is_same_v<Look, TamsoOutlineButtonStyle>) {
                painter.fillRect(body, TamsoPalette::surface());
                // A second layer over the surface, whose alpha grows with hover; at 0 only the
                // surface is seen.
                painter.fillRect(body, withAlpha(TamsoPalette::alpha4(), hover));
                paintHairline(painter, body, TamsoPalette::alpha20());
                foreground = look.tint;
            } else if constexpr (std::is_same_v<Look, TamsoQuietButtonStyle>) {
                painter.fillRect(body, withAlpha(TamsoPalette::alpha4(), hover));
                // Its hover is never animated, so the amount is 0 or 1.
                foreground = hover > 0.5 ? TamsoPalette::ink() : look.tint;
            } else {
                // The tint grows with hover up to 6 % and is 3 % half way; at rest there is only
                // the outline and the label.
                painter.fillRect(body, withAlpha(TamsoPalette::crimson(), 0.06 * hover));
                paintHairline(painter, body, withAlpha(TamsoPalette::crimson(), 0.28));
                foreground = TamsoPalette::crimson();
            }
        },
        style);

    // The type is checked first because std::get throws when the variant holds another look.
    const bool withChevron =
        std::holds_alternative<TamsoOutlineButtonStyle>(style) && std::get<TamsoOutlineButtonStyle>(style).chevron;
    // In a body 100 wide with a padding of 16, content of 60 starts at 20, which centres it.
    // Content of 80 would start at 10, so the padding wins and it starts at 16.
    const qreal contentWidth = labelWidth + (withChevron ? chevronSize + chevronSpacing : 0);
    // Centred in the body; a body narrower than its content keeps the padding on the left.
    const qreal left = std::max(body.left() + padding, body.center().x() - contentWidth / 2);
    qreal textLeft = left;
    if (withChevron) {
        paintChevron(painter, QRectF(left, body.center().y() - chevronSize / 2, chevronSize, chevronSize), foreground);
        textLeft += chevronSize + chevronSpacing;
    }
    painter.setFont(font);
    painter.setPen(foreground);
    // A shown label wider than the real one is cut off where the real one ends.
    const QRectF labelArea(textLeft, body.top(), std::min(labelWidth, body.right() - textLeft), body.height());
    // Saved so that the clip, the shift and the scale do not leak into later drawing. The clip is
    // set before the scale, in the body's own units, and intersects any clip already in force.
    painter.save();
    painter.setClipRect(labelArea, Qt::IntersectClip);
    painter.translate(labelArea.topLeft());
    painter.scale(scale, scale);
    // The area is divided by the scale because the painter multiplies by it: at a scale of 13.5 /
    // 14, an area 135 wide is passed as 140 and covers 135 again.
    painter.drawText(QRectF(0, 0, labelArea.width() / scale, labelArea.height() / scale),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText);
    painter.restore();
}

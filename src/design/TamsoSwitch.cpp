/*
 * Shows an on/off value as a thumb sliding on a track, driven by two animated values, one for
 * position and colour and one for the hover scale. A click ends in nextCheckState(), which emits a
 * request and leaves the checked state alone. When setOn() is called with a new value, it flips
 * that state at once and starts the spring. Both animated values are given update() as their
 * callback, and paintEvent() reads whatever they hold at that moment.
 */
#include "design/TamsoSwitch.h"

#include "design/ControlPainters.h"
#include "design/TamsoAccessibility.h"
#include "design/TamsoGrain.h"
#include "design/TamsoPalette.h"

#include <QEnterEvent>
#include <QPainter>

#include <algorithm>

TamsoSwitch::TamsoSwitch(bool isOn, const Clock& clock, Scheduler& scheduler, QWidget* parent)
    : QAbstractButton(parent)
    , m_onAmount(isOn ? 1.0 : 0.0, clock, scheduler, [this] { update(); })
    , m_scale(1.0, clock, scheduler, [this] { update(); })
{
    installTamsoAccessibility();
    // Has to come before setChecked(), which Qt ignores on a button that is not checkable.
    setCheckable(true);
    setChecked(isOn);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TamsoSwitch::setOn(bool on)
{
    // The checked state is the value being headed for, not the position shown, so a repeated call
    // leaves a running spring undisturbed.
    if (on == isChecked())
        return;
    setChecked(on);
    m_onAmount.animateTo(on ? 1.0 : 0.0, Spring {0.46, 0.62});
}

qreal TamsoSwitch::thumbX() const
{
    // The travel is 44 − 6 − 14 = 24, so the thumb's left edge runs from 3 when off to 27 when on.
    const qreal travel = trackWidth - 2 * thumbInset - thumbSide;
    return thumbInset + travel * m_onAmount.value();
}

QSize TamsoSwitch::sizeHint() const
{
    return QSize(int(trackWidth), int(trackHeight));
}

void TamsoSwitch::nextCheckState()
{
    emit toggleRequested(!isChecked());
}

void TamsoSwitch::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    followHover();
    QAbstractButton::enterEvent(event);
}

void TamsoSwitch::leaveEvent(QEvent* event)
{
    m_hovering = false;
    followHover();
    QAbstractButton::leaveEvent(event);
}

void TamsoSwitch::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        followHover();
    QAbstractButton::changeEvent(event);
}

void TamsoSwitch::followHover()
{
    // m_hovering is kept while disabled, so a switch enabled again under the pointer shrinks
    // without a new enter event.
    const double target = m_hovering && isEnabled() ? hoveredScale : 1.0;
    if (m_scale.target() != target)
        m_scale.animateTo(target, EaseOut {0.14});
    update();
}

void TamsoSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintWithGroupOpacity(painter, *this, opacity(), [this](QPainter& layer) {
        scaleAround(layer, QRectF(rect()).center(), scale());
        paintTamsoSwitch(layer, QRectF(0, 0, trackWidth, trackHeight), m_onAmount.value());
    });
}

void paintTamsoSwitch(QPainter& painter, const QRectF& track, qreal onAmount)
{
    // Colours fade with the same spring that slides the thumb, kept in range.
    const double on = std::clamp(onAmount, 0.0, 1.0);
    painter.fillRect(track, motion::interpolate(TamsoPalette::alpha8(), TamsoPalette::volt(), on));
    if (on > 0)
        TamsoGrain::paintLayer(painter, track, 0.55 * on);
    paintHairline(painter, track, TamsoPalette::alpha12());
    const qreal thumbSide = TamsoSwitch::thumbSide;
    const qreal travel = track.width() - 2 * TamsoSwitch::thumbInset - thumbSide;
    // Uses the unclamped amount, so an overshoot moves the thumb though the colours stop at their
    // ends: 1.1 on a 44 wide track puts it at 3 + 26.4 = 29.4.
    const QRectF thumb(track.left() + TamsoSwitch::thumbInset + travel * onAmount, track.center().y() - thumbSide / 2,
                       thumbSide, thumbSide);
    painter.fillRect(thumb, motion::interpolate(TamsoPalette::alpha32(), TamsoPalette::ink(), on));
}

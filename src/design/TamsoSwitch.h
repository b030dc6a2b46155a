#pragma once

#include "design/AnimatedValue.h"

#include <QAbstractButton>

class Clock;
class QPainter;
class Scheduler;

// Draws the switch filling `track`, `onAmount` of the way from off (0) to on
// (1); a spring may take it beyond. Scale and dimming are the caller's.
void paintTamsoSwitch(QPainter& painter, const QRectF& track, qreal onAmount);

// An on/off switch that shows the value it is given. A click asks for the
// other value through toggleRequested(); only setOn() moves the thumb, so a
// caller that ignores the request leaves it where it is. It is checkable so
// assistive tools read its state.
class TamsoSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr qreal trackWidth = 44;
    static constexpr qreal trackHeight = 22;
    static constexpr qreal thumbSide = 14;
    static constexpr qreal thumbInset = 3;
    static constexpr qreal hoveredScale = 0.98;
    static constexpr qreal disabledOpacity = 0.45;

    TamsoSwitch(bool isOn, const Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on);

    bool isHovering() const { return m_hovering; }
    // The shown state, moving while an animation runs.
    qreal thumbX() const;
    qreal scale() const { return m_scale.value(); }
    qreal opacity() const { return isEnabled() ? 1.0 : disabledOpacity; }

    QSize sizeHint() const override;

signals:
    void toggleRequested(bool on);

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void followHover();

    bool m_hovering = false;
    AnimatedValue<double> m_onAmount; // 0 off, 1 on; a spring may overshoot
    AnimatedValue<double> m_scale;
};

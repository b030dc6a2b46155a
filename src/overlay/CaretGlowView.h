#pragma once

#include "design/AnimatedValue.h"

#include <QRegion>
#include <QWidget>

class CaretGlowModel;
class Clock;
class Scheduler;

// Draws the caret glow from its model: over a caret, a warm bar with two soft
// halos while words arrive and the microphone chip below it once they pause;
// over a field, the chip alone. The bar fades with `active`, its halos with
// `speaking`; the chip springs in and brightens with `flash`.
class CaretGlowView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr double barWidth = 2;
    static constexpr double groupSpacing = 3;
    static constexpr QSizeF chipHalo {29, 25};
    static constexpr QSizeF plateSize {21, 17};
    static constexpr QSizeF microphoneSize {12, 12};

    CaretGlowView(CaretGlowModel& model, const Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr);

    // Without a compositor nothing can be see-through: no blurred halos, and the
    // window shows only the bar and the chip's plate.
    void setCompositing(bool compositing);
    QRegion drawnRegion() const;

    // Where the bar and the chip's plate lie, in the view.
    QRectF barRect() const;
    QRectF plateRect() const;

signals:
    // What drawnRegion() answers may have changed.
    void drawnRegionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double barHeight() const;
    QPointF chipCentre() const;
    bool chipShown() const;
    void paintBar(QPainter& painter) const;
    void paintChip(QPainter& painter) const;
    void followModel();

    CaretGlowModel& m_model;
    bool m_compositing = true;
    AnimatedValue<double> m_group;
    AnimatedValue<double> m_speaking;
    AnimatedValue<double> m_chip;
    AnimatedValue<double> m_flash;
};

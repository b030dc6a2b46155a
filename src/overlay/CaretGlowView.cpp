/*
 * Paints the caret glow from four animated values that chase the model's state. A model signal
 * runs followModel(), which gives the curves their targets; their steps call update(), and
 * paintEvent() draws whatever the curves hold at that moment. The geometry helpers read the
 * model's kind and pulse directly, and painting and drawnRegion() share them, so both agree on
 * where things lie. drawnRegion() looks at the model's targets and not at the curves.
 */
#include "overlay/CaretGlowView.h"

#include "design/EaseOut.h"
#include "design/MicrophoneShape.h"
#include "design/SoftShadow.h"
#include "design/Spring.h"
#include "overlay/CaretGlowController.h"
#include "overlay/CaretGlowModel.h"
#include "overlay/CaretStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// The extras add to the bar's height: a caret of 18 gives a bar of 20 and an outer halo of 26. The
// shift moves that halo to the left of the bar.
constexpr double outerHaloWidth = 44, outerHaloExtra = 6, outerHaloShift = 15, outerHaloOpacity = 0.3,
                 outerHaloBlur = 12;
constexpr double innerHaloWidth = 10, innerHaloExtra = 10, innerHaloOpacity = 0.42, innerHaloBlur = 9;
constexpr double restingBarOpacity = 0.85;
constexpr double pulseStretch = 0.05;
constexpr double chipHaloOpacity = 0.32, chipHaloBlur = 7;
constexpr double plateBorderOpacity = 0.45;
constexpr double hiddenChipScale = 0.75;
constexpr double flashBrightness = 0.5;
// The caret line's height plus this is the bar's.
constexpr double barExtra = 2;
// Everything sits this far in from the window's top left: the halos' room.
constexpr double room = CaretGlowController::haloRoom;

const EaseOut groupFade {0.18};
const EaseOut speakingFade {0.12};
const Spring chipSpring {0.38, 0.78};
const EaseOut flashFade {0.22};

QRectF centredRect(QPointF centre, QSizeF size)
{
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

void fillRounded(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    // Half the shorter side makes the ends full half circles: the bar, 2 wide, gets a radius of 1,
    // and the 21 by 17 plate gets 8.5.
    const double radius = std::min(rect.width(), rect.height()) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(rect, radius, radius);
}

// Brightness raised as a colour adjustment does it: the same amount onto each channel.
QColor brightened(const QColor& colour, double amount)
{
    const auto up = [amount](float channel) {
        return std::clamp(channel + float(amount), 0.0f, 1.0f);
    };
    // Alpha stays as it was; only the colour channels rise, and they stop at 1, so 0.8 raised by
    // 0.5 gives 1.
    return QColor::fromRgbF(up(colour.redF()), up(colour.greenF()), up(colour.blueF()), colour.alphaF());
}

} // namespace

CaretGlowView::CaretGlowView(CaretGlowModel& model, const Clock& clock, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_group(0, clock, scheduler, [this] { update(); })
    , m_speaking(0, clock, scheduler, [this] { update(); })
    , m_chip(0, clock, scheduler, [this] { update(); })
    , m_flash(0, clock, scheduler, [this] { update(); })
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    for (auto signal : {&CaretGlowModel::kindChanged, &CaretGlowModel::activeChanged, &CaretGlowModel::speakingChanged,
                        &CaretGlowModel::presentChanged, &CaretGlowModel::flashChanged})
        connect(&m_model, signal, this, &CaretGlowView::followModel);
    // The pulse has no curve of its own, so a repaint is enough. The region need not be announced
    // either, because drawnRegion() already allows for the largest pulse.
    connect(&m_model, &CaretGlowModel::pulseChanged, this, qOverload<>(&QWidget::update));
    // Takes over what the model already holds, since its signals tell only of later writes.
    followModel();
}

void CaretGlowView::followModel()
{
    // Each curve starts only when its target changes, so a tick's equal writes keep it going.
    const auto follow = [](AnimatedValue<double>& value, double target, MotionCurve curve) {
        if (value.target() != target)
            value.animateTo(target, curve);
    };
    follow(m_group, m_model.active() ? 1 : 0, groupFade);
    follow(m_speaking, m_model.speaking() ? 1 : 0, speakingFade);
    follow(m_chip, chipShown() ? 1 : 0, chipSpring);
    follow(m_flash, m_model.flash(), flashFade);
    emit drawnRegionChanged();
    update();
}

void CaretGlowView::setCompositing(bool compositing)
{
    m_compositing = compositing;
    update();
}

bool CaretGlowView::chipShown() const
{
    // Over a field the chip shows whether or not words arrive; over a caret it waits until they
    // pause. Without `present` it is hidden in both cases.
    return m_model.present() && (m_model.kind().isField() || !m_model.active());
}

double CaretGlowView::barHeight() const
{
    return m_model.kind().caretHeight.value_or(0) + barExtra;
}

QRectF CaretGlowView::barRect() const
{
    const double h = barHeight();
    // The centre follows the inner halo's height and not the pulse, so the bar stretches equally
    // up and down. With a caret of 18, h is 20 and the centre lies 15 below the room; at pulse 1
    // the bar is 21 high.
    const QPointF centre(room + CaretGlowController::windowWidth / 2.0, room + (h + innerHaloExtra) / 2);
    return centredRect(centre, QSizeF(barWidth, h * (1 + pulseStretch * m_model.pulse())));
}

QPointF CaretGlowView::chipCentre() const
{
    if (m_model.kind().isField())
        return QPointF(room + CaretGlowController::fieldChipSize / 2.0,
                       room + CaretGlowController::fieldChipSize / 2.0);
    // Below the caret group, the tallest of whose layers is the inner halo.
    return QPointF(room + CaretGlowController::windowWidth / 2.0,
                   room + barHeight() + innerHaloExtra + groupSpacing + chipHalo.height() / 2);
}

QRectF CaretGlowView::plateRect() const
{
    // The scale runs from 0.75 for a hidden chip to 1 for a shown one, so the plate grows about
    // its fixed centre.
    const double scale = hiddenChipScale + (1 - hiddenChipScale) * m_chip.value();
    return centredRect(chipCentre(), plateSize * scale);
}

QRegion CaretGlowView::drawnRegion() const
{
    // What is drawn once the motions end: a fading part leaves the region at once,
    // which without a compositor shows the same as its fade over black.
    QRegion region;
    if (!m_model.kind().isField() && m_model.active()) {
        const QRectF bar = barRect();
        // Uses the full stretch whatever the pulse is now, so a bar of 20 claims 21, and
        // toAlignedRect() rounds outwards to whole pixels. The breathing bar therefore stays
        // inside a region that doesn't change with it.
        region += centredRect(bar.center(), QSizeF(barWidth, barHeight() * (1 + pulseStretch))).toAlignedRect();
    }
    if (chipShown())
        region += centredRect(chipCentre(), plateSize).toAlignedRect();
    return region;
}

void CaretGlowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The kind switches at once while the group's fade may still be running, so a field must skip
    // the bar here.
    if (!m_model.kind().isField())
        paintBar(painter);
    paintChip(painter);
}

void CaretGlowView::paintBar(QPainter& painter) const
{
    const double group = m_group.value();
    if (group <= 0)
        return;
    const double h = barHeight();
    const double speaking = m_speaking.value();
    const QRectF bar = barRect();
    painter.save();
    painter.setOpacity(group);
    if (m_compositing && speaking > 0) {
        const auto halo = [&](QSizeF size, double shift, double opacity, double blur) {
            painter.save();
            // Multiplies with the group's opacity set outside: with the group at 1 and speaking at
            // 0.5, the outer halo's 0.3 becomes 0.15.
            painter.setOpacity(painter.opacity() * opacity * speaking);
            const QRectF capsule = centredRect(bar.center() - QPointF(shift, 0), size);
            SoftShadow::paint(painter, capsule, size.width() / 2, CaretStyle::halo(), blur, QPointF());
            painter.restore();
        };
        halo(QSizeF(outerHaloWidth, h + outerHaloExtra), outerHaloShift, outerHaloOpacity, outerHaloBlur);
        halo(QSizeF(innerHaloWidth, h + innerHaloExtra), 0, innerHaloOpacity, innerHaloBlur);
    }
    // setOpacity() replaces the former value, so the group's factor has to be written again. The
    // bar itself goes from 0.85 at rest to 1 while speaking.
    painter.setOpacity(group * (restingBarOpacity + (1 - restingBarOpacity) * speaking));
    fillRounded(painter, bar, CaretStyle::caret());
    painter.restore();
}

void CaretGlowView::paintChip(QPainter& painter) const
{
    const double shown = m_chip.value();
    // Opacity is held within 0 to 1, but the scale below takes the raw value, so a spring that
    // swings past its target still shows in the size: 1.04 gives a scale of 1.01 at full opacity.
    const double opacity = std::clamp(shown, 0.0, 1.0);
    if (opacity <= 0)
        return;
    const double scale = hiddenChipScale + (1 - hiddenChipScale) * shown;
    const double brightness = flashBrightness * m_flash.value();
    const QPointF centre = chipCentre();
    painter.save();
    painter.setOpacity(opacity);
    if (m_compositing) {
        painter.save();
        painter.setOpacity(painter.opacity() * chipHaloOpacity);
        const QRectF halo = centredRect(centre, chipHalo * scale);
        SoftShadow::paint(painter, halo, halo.height() / 2, brightened(CaretStyle::halo(), brightness), chipHaloBlur,
                          QPointF());
        painter.restore();
    }
    const QRectF plate = centredRect(centre, plateSize * scale);
    fillRounded(painter, plate, brightened(CaretStyle::plate(), brightness));
    // The outline lies inside the plate.
    QColor border = brightened(CaretStyle::ink(), brightness);
    border.setAlphaF(plateBorderOpacity);
    // A pen paints half its width to either side of its path. Moving the path in by half the pen's
    // width, which is `scale`, puts the stroke's outer edge exactly on the plate's edge at any
    // size.
    const QRectF inner = plate.adjusted(0.5 * scale, 0.5 * scale, -0.5 * scale, -0.5 * scale);
    const double radius = inner.height() / 2;
    painter.setPen(QPen(border, scale));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, radius, radius);
    painter.fillPath(MicrophoneShape::path(centredRect(centre, microphoneSize * scale)),
                     brightened(CaretStyle::ink(), brightness));
    painter.restore();
}

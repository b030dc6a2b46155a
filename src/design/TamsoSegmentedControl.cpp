/*
 * Keeps a list of options and a selected value, and derives the segment geometry, the pill and the
 * labels from them whenever they are needed. Mouse and accessibility presses both end in
 * activateSegment(), which only emits a signal; the pill moves when the receiver answers with
 * setSelection(). That call starts the pill's travel and the labels' emphasis, whose frames
 * request repaints. Since label weight affects segment width, segmentRects() can give different
 * results from one frame to the next during a change.
 */
#include "design/TamsoSegmentedControl.h"

#include "design/ControlPainters.h"
#include "design/SoftShadow.h"
#include "design/TamsoAccessibility.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The pill and the label emphasis share this spring, so the two move in step.
const Spring selectionSpring {0.42, 0.87};
const Spring pressSpring {0.22, 0.6};

// The pill's shadow: black at 5 %, radius 1.5, one point down.
const QColor pillShadowColour = QColor::fromRgbF(0, 0, 0, 0.05f);
constexpr qreal pillShadowRadius = 1.5;
constexpr QPointF pillShadowOffset(0, 1);

void paintRoundedBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& stroke)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    painter.setPen(QPen(stroke, 1.0));
    painter.setBrush(Qt::NoBrush);
    // A pen 1 wide is centred on its path, so moving the path in by 0.5 keeps the whole stroke
    // inside the box. The radius shrinks by the same amount to stay concentric with the fill.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.restore();
}

QFont labelFont(bool medium)
{
    return TamsoType::sans(13, medium ? QFont::Medium : QFont::Normal);
}

qreal clampedUnit(qreal value)
{
    return std::clamp<qreal>(value, 0, 1);
}

} // namespace

void paintSegmentTrack(QPainter& painter, const QRectF& track)
{
    paintRoundedBox(painter, track, 6, TamsoPalette::tabTrack(), TamsoPalette::border());
}

void paintSegmentPill(QPainter& painter, const QRectF& pill)
{
    // The shadow goes first so that the pill's fill covers the part beneath it.
    SoftShadow::paint(painter, pill, 4, pillShadowColour, pillShadowRadius, pillShadowOffset);
    paintRoundedBox(painter, pill, 4, TamsoPalette::surfaceRaised(), TamsoPalette::border());
}

TamsoSegmentedControl::TamsoSegmentedControl(QList<Option> options, QVariant selection, bool fullWidth,
                                             const Clock& clock, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_selection(std::move(selection))
    , m_fullWidth(fullWidth)
    , m_pillTravel(1.0, clock, scheduler, [this] { update(); })
    , m_pressScale(1.0, clock, scheduler, [this] { update(); })
{
    installTamsoAccessibility();
    const int selected = selectedIndex();
    // Each option gets one emphasis value at its final state, so nothing animates on first show.
    // sizeHint() indexes this vector by option without a check and relies on the sizes matching.
    for (int index = 0; index < m_options.size(); ++index) {
        m_emphasis.push_back(std::make_unique<AnimatedValue<double>>(index == selected ? 1.0 : 0.0, clock, scheduler,
                                                                     [this] { update(); }));
    }
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// During a glide this is a point between the stored start and the live segment: at travel 0 it is
// m_pillFrom, at 0.5 halfway, and at rest the segment itself. It is an empty rectangle when no
// option matches the selection.
QRectF TamsoSegmentedControl::pillRect() const
{
    const int selected = selectedIndex();
    if (selected < 0)
        return {};
    // The pill travels towards its segment where that is now, so a resize or
    // the labels' changing widths during the glide still end it in place.
    const QRectF segment = segmentRects().at(selected);
    return m_pillTravel.isMoving() ? motion::interpolate(m_pillFrom, segment, m_pillTravel.value()) : segment;
}

void TamsoSegmentedControl::setSelection(const QVariant& selection)
{
    // Both must be read before m_selection changes. During a glide, shownPill is the pill's place
    // in mid-flight, so a new selection carries on from there without a jump.
    const int previous = selectedIndex();
    const QRectF shownPill = pillRect();
    m_selection = selection;
    const int selected = selectedIndex();
    // The new value is already stored, even when it matches no option just as the old one did;
    // only the animation and the announcements are skipped.
    if (selected == previous)
        return;
    // The labels settle at new weights, so the natural widths change.
    updateGeometry();
    const bool glides = selected >= 0 && previous >= 0;
    m_pillFrom = shownPill;
    m_pillTravel.setValue(glides ? 0.0 : 1.0); // no glide from or to nowhere
    if (glides)
        m_pillTravel.animateTo(1.0, selectionSpring);
    for (int index = 0; index < int(m_emphasis.size()); ++index) {
        AnimatedValue<double>& emphasis = *m_emphasis[size_t(index)];
        const double target = index == selected ? 1.0 : 0.0;
        if (!glides)
            emphasis.setValue(target);
        else if (emphasis.target() != target)
            emphasis.animateTo(target, selectionSpring);
    }
    // Sent after the selection is stored, so a tool that reads the state in response gets the new
    // one. An index of -1 is ignored.
    announceSelected(previous);
    announceSelected(selected);
    update();
}

void TamsoSegmentedControl::activateSegment(int index)
{
    if (index < 0 || index >= m_options.size() || !isEnabled())
        return;
    emit selectionRequested(m_options.at(index).first);
}

// Compares values in order and returns the first match, which is why option values must be
// distinct.
int TamsoSegmentedControl::selectedIndex() const
{
    for (qsizetype index = 0; index < m_options.size(); ++index) {
        if (m_options.at(index).first == m_selection)
            return int(index);
    }
    return -1;
}

QRectF TamsoSegmentedControl::trackRect() const
{
    return QRectF(rect()).marginsRemoved(shadowRoom().toMarginsF());
}

QList<QRectF> TamsoSegmentedControl::segmentRects() const
{
    QList<QRectF> rects;
    const qsizetype count = m_options.size();
    // The equal share below divides by the count, so an empty control leaves here.
    if (count == 0)
        return rects;
    const QRectF inner = trackRect().adjusted(trackPadding, trackPadding, -trackPadding, -trackPadding);
    QList<qreal> widths;
    qreal naturalTotal = segmentSpacing * (count - 1);
    for (int index = 0; index < count; ++index) {
        widths.append(naturalSegmentWidth(index, labelEmphasis(index)));
        naturalTotal += widths.last();
    }
    // Full width shares the row equally; otherwise the segments keep their
    // natural widths, centred.
    const qreal equalShare = (inner.width() - segmentSpacing * (count - 1)) / count;
    qreal x = m_fullWidth ? inner.left() : inner.center().x() - naturalTotal / 2;
    const qreal y = inner.center().y() - segmentHeight / 2;
    for (int index = 0; index < count; ++index) {
        const qreal width = m_fullWidth ? equalShare : widths.at(index);
        rects.append(QRectF(x, y, width, segmentHeight));
        x += width + segmentSpacing;
    }
    return rects;
}

qreal TamsoSegmentedControl::labelScale(int index) const
{
    // One scale value serves the whole control, and just the segment pressed last uses it.
    return index == m_pressedIndex ? m_pressScale.value() : 1.0;
}

qreal TamsoSegmentedControl::labelEmphasis(int index) const
{
    if (index < 0 || index >= int(m_emphasis.size()))
        return 0;
    // The spring may overshoot; weight and colour stay within their two looks.
    return clampedUnit(m_emphasis[size_t(index)]->value());
}

// Measures with the emphasis targets, not their current values, so the hint gives the settled
// width and does not vary from frame to frame of an animation.
QSize TamsoSegmentedControl::sizeHint() const
{
    const qsizetype count = m_options.size();
    qreal width = 2 * trackPadding + (count > 0 ? segmentSpacing * (count - 1) : 0);
    for (int index = 0; index < count; ++index)
        width += naturalSegmentWidth(index, m_emphasis[size_t(index)]->target());
    const QMargins room = shadowRoom();
    return QSize(qCeil(width) + room.left() + room.right(),
                 int(segmentHeight + 2 * trackPadding) + room.top() + room.bottom());
}

QSize TamsoSegmentedControl::minimumSizeHint() const
{
    // At full width the row may shrink to little more than its padding, since equal shares do not
    // depend on the label widths.
    if (!m_fullWidth)
        return sizeHint();
    const QMargins room = shadowRoom();
    return QSize(int(2 * trackPadding) + room.left() + room.right(), sizeHint().height());
}

// If a label measures 40 in regular and 44 in medium, an emphasis of 0.5 gives 42, plus 10 of
// padding on each side, so 62.
qreal TamsoSegmentedControl::naturalSegmentWidth(int index, qreal emphasis) const
{
    const QString& label = m_options.at(index).second;
    const qreal regular = QFontMetricsF(labelFont(false)).horizontalAdvance(label);
    const qreal medium = QFontMetricsF(labelFont(true)).horizontalAdvance(label);
    return motion::interpolate(regular, medium, emphasis) + 2 * segmentPadding;
}

QMargins TamsoSegmentedControl::shadowRoom() const
{
    // The pill sits `trackPadding` inside the track; where its shadow reaches
    // further, the widget keeps whole points of room beyond the track.
    const QMarginsF reach = SoftShadow::reach(pillShadowRadius, pillShadowOffset);
    // A shadow reaching 3.5 beyond the pill passes the track by 1.5 and gets 2 points of room; one
    // reaching 2 or less gets none.
    const auto room = [](qreal side) {
        return qCeil(std::max<qreal>(0, side - trackPadding));
    };
    return QMargins(room(reach.left()), room(reach.top()), room(reach.right()), room(reach.bottom()));
}

// The gaps between segments and the track's padding belong to no segment and give -1.
int TamsoSegmentedControl::segmentAt(const QPointF& position) const
{
    const QList<QRectF> rects = segmentRects();
    for (qsizetype index = 0; index < rects.size(); ++index) {
        if (rects.at(index).contains(position))
            return int(index);
    }
    return -1;
}

void TamsoSegmentedControl::announceSelected(int index)
{
    if (index < 0)
        return;
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface* segment = control ? control->child(index) : nullptr;
    if (!segment)
        return;
    // In a change event this flag names which state changed, not its new value, so the same event
    // serves the segment that lost the selection and the one that gained it.
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(segment, changed);
    QAccessible::updateAccessibility(&event);
}

void TamsoSegmentedControl::mousePressEvent(QMouseEvent* event)
{
    const int index = segmentAt(event->position());
    if (index < 0 || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The scale may still be returning from another segment's press. Resetting it makes the newly
    // pressed label start from full size.
    if (index != m_pressedIndex)
        m_pressScale.setValue(1.0);
    m_pressedIndex = index;
    m_pressScale.animateTo(pressedLabelScale, pressSpring);
}

void TamsoSegmentedControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressedIndex < 0 || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // m_pressedIndex stays set, because labelScale() needs it to apply the spring's way back to
    // this label.
    m_pressScale.animateTo(1.0, pressSpring);
    // A release outside the pressed segment cancels, as with any button.
    if (segmentAt(event->position()) == m_pressedIndex)
        activateSegment(m_pressedIndex);
}

void TamsoSegmentedControl::paintLabel(QPainter& painter, int index, const QRectF& segment) const
{
    const QString& label = m_options.at(index).second;
    const qreal emphasis = labelEmphasis(index);
    painter.setPen(motion::interpolate(TamsoPalette::alpha56(), TamsoPalette::ink(), emphasis));
    // At either end a single weight is enough, so the label is drawn directly without a layer.
    if (emphasis <= 0 || emphasis >= 1) {
        painter.setFont(labelFont(emphasis >= 1));
        painter.drawText(segment, Qt::AlignCenter, label);
        return;
    }
    // Between the two weights the label dissolves from one into the other:
    // each drawn at its share, added, so the ink never thins in between.
    QImage layer = transparentLayer(segment.size(), painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    {
        // The additive drawing happens in a separate transparent layer, so that it sums the two
        // labels with each other and not with the track or pill behind them. At an emphasis of
        // 0.3, ink common to both weights gets 0.7 + 0.3 and stays at full strength.
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter.renderHints());
        layerPainter.setPen(painter.pen());
        const QRectF area(QPointF(0, 0), segment.size());
        layerPainter.setOpacity(1 - emphasis);
        layerPainter.setFont(labelFont(false));
        layerPainter.drawText(area, Qt::AlignCenter, label);
        layerPainter.setCompositionMode(QPainter::CompositionMode_Plus);
        layerPainter.setOpacity(emphasis);
        layerPainter.setFont(labelFont(true));
        layerPainter.drawText(area, Qt::AlignCenter, label);
    }
    painter.drawImage(segment.topLeft(), layer);
}

void TamsoSegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted from back to front: track, pill, then labels. The pill is left out when no option is
    // selected, as pillRect() is then empty.
    paintSegmentTrack(painter, trackRect());
    if (hasPill())
        paintSegmentPill(painter, pillRect());
    const QList<QRectF> rects = segmentRects();
    for (int index = 0; index < rects.size(); ++index) {
        const QRectF segment = rects.at(index);
        // Saving and restoring around each label keeps its press scale from reaching the next one.
        painter.save();
        scaleAround(painter, segment.center(), labelScale(index));
        paintLabel(painter, index, segment);
        painter.restore();
    }
}

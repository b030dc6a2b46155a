#include "design/TamsoSegmentedControl.h"

#include "design/ControlPainters.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace {

const Spring selectionSpring {0.42, 0.87};
const Spring pressSpring {0.22, 0.6};

void paintRoundedBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& stroke)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    painter.setPen(QPen(stroke, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.restore();
}

} // namespace

void paintSegmentTrack(QPainter& painter, const QRectF& track)
{
    paintRoundedBox(painter, track, 6, TamsoPalette::tabTrack(), TamsoPalette::border());
}

void paintSegmentPill(QPainter& painter, const QRectF& pill)
{
    paintSoftShadow(painter, pill, 4, QColor::fromRgbF(0, 0, 0, 0.05f), 1.5, QPointF(0, 1));
    paintRoundedBox(painter, pill, 4, TamsoPalette::surfaceRaised(), TamsoPalette::border());
}

TamsoSegmentedControl::TamsoSegmentedControl(QList<Option> options, QVariant selection, bool fullWidth,
                                             const Clock& clock, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_selection(std::move(selection))
    , m_fullWidth(fullWidth)
    , m_pill(QRectF(), clock, scheduler, [this] { update(); })
    , m_selectionFade(1.0, clock, scheduler, [this] { update(); })
    , m_pressScale(1.0, clock, scheduler, [this] { update(); })
{
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QRectF TamsoSegmentedControl::pillRect() const
{
    const int selected = selectedIndex();
    if (selected < 0)
        return {};
    // At rest the pill follows its segment through any resize.
    return m_pill.isMoving() ? m_pill.value() : segmentRects().at(selected);
}

void TamsoSegmentedControl::setSelection(const QVariant& selection)
{
    const int previous = selectedIndex();
    const QRectF shownPill = pillRect();
    m_selection = selection;
    const int selected = selectedIndex();
    if (selected == previous)
        return;
    // The selected label is medium weight, so the natural widths change.
    updateGeometry();
    if (selected >= 0 && previous >= 0) {
        m_previousIndex = previous;
        m_pill.setValue(shownPill);
        m_pill.animateTo(segmentRects().at(selected), selectionSpring);
        m_selectionFade.setValue(0.0);
        m_selectionFade.animateTo(1.0, selectionSpring);
    } else {
        m_pill.setValue(QRectF()); // no glide from or to nowhere
    }
    update();
}

int TamsoSegmentedControl::selectedIndex() const
{
    for (qsizetype index = 0; index < m_options.size(); ++index) {
        if (m_options.at(index).first == m_selection)
            return int(index);
    }
    return -1;
}

QList<QRectF> TamsoSegmentedControl::segmentRects() const
{
    QList<QRectF> rects;
    const qsizetype count = m_options.size();
    if (count == 0)
        return rects;
    const QRectF inner = QRectF(rect()).adjusted(trackPadding, trackPadding, -trackPadding, -trackPadding);
    qreal naturalTotal = segmentSpacing * (count - 1);
    for (int index = 0; index < count; ++index)
        naturalTotal += naturalSegmentWidth(index);
    // Full width shares the row equally; otherwise the segments keep their
    // natural widths, centred.
    const qreal equalShare = (inner.width() - segmentSpacing * (count - 1)) / count;
    qreal x = m_fullWidth ? inner.left() : inner.center().x() - naturalTotal / 2;
    const qreal y = inner.center().y() - segmentHeight / 2;
    for (int index = 0; index < count; ++index) {
        const qreal width = m_fullWidth ? equalShare : naturalSegmentWidth(index);
        rects.append(QRectF(x, y, width, segmentHeight));
        x += width + segmentSpacing;
    }
    return rects;
}

qreal TamsoSegmentedControl::labelScale(int index) const
{
    return index == m_pressedIndex ? m_pressScale.value() : 1.0;
}

QSize TamsoSegmentedControl::sizeHint() const
{
    const qsizetype count = m_options.size();
    qreal width = 2 * trackPadding + (count > 0 ? segmentSpacing * (count - 1) : 0);
    for (int index = 0; index < count; ++index)
        width += naturalSegmentWidth(index);
    return QSize(qCeil(width), int(segmentHeight + 2 * trackPadding));
}

QSize TamsoSegmentedControl::minimumSizeHint() const
{
    return m_fullWidth ? QSize(int(2 * trackPadding), sizeHint().height()) : sizeHint();
}

QFont TamsoSegmentedControl::labelFont(int index) const
{
    return TamsoType::sans(13, index == selectedIndex() ? QFont::Medium : QFont::Normal);
}

qreal TamsoSegmentedControl::naturalSegmentWidth(int index) const
{
    return QFontMetricsF(labelFont(index)).horizontalAdvance(m_options.at(index).second) + 2 * segmentPadding;
}

int TamsoSegmentedControl::segmentAt(const QPointF& position) const
{
    const QList<QRectF> rects = segmentRects();
    for (qsizetype index = 0; index < rects.size(); ++index) {
        if (rects.at(index).contains(position))
            return int(index);
    }
    return -1;
}

QColor TamsoSegmentedControl::labelColour(int index) const
{
    const double fade = std::clamp(m_selectionFade.value(), 0.0, 1.0);
    if (index == selectedIndex())
        return motion::interpolate(TamsoPalette::alpha56(), TamsoPalette::ink(), fade);
    if (index == m_previousIndex)
        return motion::interpolate(TamsoPalette::ink(), TamsoPalette::alpha56(), fade);
    return TamsoPalette::alpha56();
}

void TamsoSegmentedControl::mousePressEvent(QMouseEvent* event)
{
    const int index = segmentAt(event->position());
    if (index < 0 || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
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
    m_pressScale.animateTo(1.0, pressSpring);
    // A release outside the pressed segment cancels, as with any button.
    if (segmentAt(event->position()) == m_pressedIndex)
        emit selectionRequested(m_options.at(m_pressedIndex).first);
}

void TamsoSegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSegmentTrack(painter, rect());
    if (hasPill())
        paintSegmentPill(painter, pillRect());
    const QList<QRectF> rects = segmentRects();
    for (int index = 0; index < rects.size(); ++index) {
        const QRectF segment = rects.at(index);
        painter.save();
        scaleAround(painter, segment.center(), labelScale(index));
        painter.setFont(labelFont(index));
        painter.setPen(labelColour(index));
        painter.drawText(segment, Qt::AlignCenter, m_options.at(index).second);
        painter.restore();
    }
}

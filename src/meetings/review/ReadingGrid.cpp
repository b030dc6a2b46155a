/*
 * Paints a voice grid whose phase comes from the clock at each paint, while a repeating task
 * merely asks for repaints. A late or missed tick therefore skips ahead instead of slowing the
 * motion.
 */
#include "meetings/review/ReadingGrid.h"

#include "core/ReferenceDate.h"
#include "overlay/PixelVoiceGrid.h"
#include "platform/Clock.h"

#include <QPainter>

#include <cmath>

ReadingGrid::ReadingGrid(const Clock& clock, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_scheduler(scheduler)
{
    // Rounded up so that a fractional grid height is not cut off.
    setFixedSize(width, int(std::ceil(PixelVoiceGrid::shape(true).height)));
}

ReadingGrid::~ReadingGrid() = default;

void ReadingGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    PixelVoiceGrid::paint(painter, rect(), level, true, ReferenceDate::secondsTo(m_clock.now()));
}

void ReadingGrid::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_ticker =
        m_scheduler.repeating(std::chrono::milliseconds(PixelVoiceGrid::frameMilliseconds), [this] { update(); });
}

void ReadingGrid::hideEvent(QHideEvent* event)
{
    // The ticker is held from show to hide.
    m_ticker.reset();
    QWidget::hideEvent(event);
}

#include "meetings/review/RowPages.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The controls of `row` that Tab stops at, in their tab order.
QList<QWidget*> tabStopsOf(QWidget* row)
{
    QList<QWidget*> stops;
    for (QWidget* widget = row->nextInFocusChain(); widget != row && row->isAncestorOf(widget);
         widget = widget->nextInFocusChain()) {
        if (widget->focusPolicy() & Qt::TabFocus)
            stops.append(widget);
    }
    return stops;
}

} // namespace

RowPages::RowPages(qsizetype count, int spacing, MakeRow makeRow, QAbstractScrollArea& scroll, QWidget* parent)
    : QWidget(parent)
    , m_count(std::max<qsizetype>(0, count))
    , m_makeRow(std::move(makeRow))
    , m_scroll(scroll)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
    makePage();
    if (m_rows.size() < m_count) {
        const QScrollBar* bar = m_scroll.verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, &RowPages::growWhenNearEnd);
        connect(bar, &QScrollBar::rangeChanged, this, &RowPages::growWhenNearEnd);
        connect(qApp, &QApplication::focusChanged, this, &RowPages::growBeforeFocusLeaves);
    }
}

RowPages::~RowPages() = default;

void RowPages::makePage()
{
    const qsizetype end = std::min(m_count, m_rows.size() + pageSize);
    // Rows made now come last in the window's tab order until they are moved up.
    QWidget* previous = m_lastTabStop;
    const bool joinsLater = !m_rows.isEmpty();
    for (qsizetype index = m_rows.size(); index < end; ++index) {
        QWidget* row = m_makeRow(index, this);
        m_column->addWidget(row);
        m_rows.append(row);
        for (QWidget* stop : tabStopsOf(row)) {
            if (joinsLater && previous)
                QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
        if (joinsLater)
            row->show();
    }
    m_lastTabStop = previous;
    // Laid out now: keys already waiting (Tab held down) move the focus into
    // these rows before the event loop would lay them out, and the scroll area
    // brings the focus into view by where it stands.
    if (joinsLater)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void RowPages::growBeforeFocusLeaves(QWidget*, QWidget* now)
{
    // At once, not queued: a Tab held down must find the next row there.
    if (now && m_rows.size() < m_count && m_rows.constLast()->isAncestorOf(now))
        makePage();
}

void RowPages::growWhenNearEnd()
{
    if (m_growQueued || m_rows.size() >= m_count || !isVisible())
        return;
    const QWidget* viewport = m_scroll.viewport();
    // Within a screenful below what shows.
    const int end = mapTo(viewport, QPoint(0, height())).y();
    if (end > 2 * viewport->height())
        return;
    // After the layout pass that reported the new range.
    m_growQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_growQueued = false;
            if (m_rows.size() < m_count)
                makePage();
        },
        Qt::QueuedConnection);
}

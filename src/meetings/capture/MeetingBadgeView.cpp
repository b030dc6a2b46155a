/*
 * Draws the badge from the recorder's state and the reveal's progress. layout() is the one source
 * of geometry: painting, the tooltip, the repainted areas, the drawn region and the place of the
 * Stop button all come from it. Changes in the recorder lead to frame() directly, changes in the
 * model through the reveal ticker; frame() fixes the reveal, places the button, repaints and
 * reports the new region. Between frames three timers, started on show and dropped on hide,
 * repaint the dot, the grid and the clock.
 */
#include "meetings/capture/MeetingBadgeView.h"

#include "core/ReferenceDate.h"
#include "design/TamsoPalette.h"
#include "design/TamsoScrambleButton.h"
#include "design/TamsoType.h"
#include "meetings/capture/MeetingCaptureTexts.h"
#include "meetings/prompt/FloatingPanelModel.h"
#include "overlay/CardReveal.h"
#include "overlay/PixelVoiceGrid.h"
#include "platform/Clock.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double horizontalPadding = 13;
constexpr double verticalPadding = 10;
constexpr double itemSpacing = 12;
constexpr double rowSpacing = 3;
constexpr double lineSpacing = 6;
constexpr double dotSide = 7;
// The status line is never wider than the card, some 300 points: it cannot
// show more characters than this, and what lies beyond is never measured.
constexpr qsizetype longestText = 400;

// Measuring and painting both take their font here and from clockFont(); a different one on either
// side would make the text miss the room laid out for it.
QFont statusFont()
{
    return TamsoType::sans(12, QFont::Medium);
}

QFont clockFont()
{
    return TamsoType::monoTracked(10, 0.8);
}

// Computed without a button widget, because the static panelSize() needs it before any view
// exists.
QSizeF stopBodySize()
{
    return tamsoButtonBodySize(TamsoScrambleButton::buttonStyleFor(TamsoScrambleButton::Style::Outline),
                               MeetingCaptureTexts::stop.toString());
}

// The card without its text column.
double fixedWidth()
{
    // Two paddings, the gaps on both sides of the grid, and the grid: 26 + 24 + 96 = 146 points,
    // plus the button's body.
    return 2 * horizontalPadding + 2 * itemSpacing + MeetingBadgeView::gridWidth + stopBodySize().width();
}

// The clock's line: the clock, and "· SCREEN" while the screen is recorded.
double clockLineWidth(const QString& clock, bool screen)
{
    const QFontMetricsF metrics(clockFont());
    const double mark = screen ? lineSpacing + metrics.horizontalAdvance(MeetingCaptureTexts::screen.toString()) : 0;
    return metrics.horizontalAdvance(clock) + mark;
}

// What of a status can show: a live line keeps its end, anything else its start.
QString shownPart(const QString& status, bool live = false)
{
    // Keeps the same end as the later elision: of 1000 characters a live line keeps the last 400,
    // a title the first 400.
    return live ? status.right(longestText) : status.left(longestText);
}

bool showsLiveLine(const MeetingRecorder::Phase& phase, const QString& liveLine)
{
    // Has to agree with statusLine() on when the live line shows; otherwise the text would be cut
    // at the wrong end.
    const auto kind = phase.kind();
    return kind != MeetingRecorder::Phase::Starting && kind != MeetingRecorder::Phase::Stopping && !liveLine.isEmpty();
}

// One line: breaks and tabs from outside show as spaces.
QString oneLine(QString text)
{
    // Replaced one for one, so the length stays the same and a CR LF pair becomes two spaces.
    for (QChar& character : text) {
        if (character == u'\n' || character == u'\r' || character == u'\t' || character == QChar::LineSeparator
            || character == QChar::ParagraphSeparator)
            character = u' ';
    }
    return text;
}

// Taken by value, so the coroutine's frame keeps its own guarded pointer. QCoro starts a task at
// once, so stop() is called within the click although the caller drops the task.
QCoro::Task<> stopRecording(QPointer<MeetingRecorder> recorder)
{
    if (recorder)
        co_await recorder->stop();
}

} // namespace

MeetingBadgeView::MeetingBadgeView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_model(dependencies.model)
    , m_recorder(dependencies.recorder)
    , m_clock(dependencies.clock)
    , m_scheduler(dependencies.scheduler)
    , m_stop(new TamsoScrambleButton(MeetingCaptureTexts::stop.toString(), TamsoScrambleButton::Style::Outline,
                                     dependencies.clock, dependencies.scheduler, dependencies.random, this))
    , m_stopFade(new QGraphicsOpacityEffect(m_stop))
    , m_revealTicker(dependencies.clock, dependencies.scheduler, [this] { frame(); })
{
    // A click on the badge or its button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    m_stop->setFocusPolicy(Qt::NoFocus);
    m_stop->setGraphicsEffect(m_stopFade);
    // Every press starts its own stop; the recorder decides what a second one does.
    connect(m_stop, &QAbstractButton::clicked, this, [this] { stopRecording(&m_recorder); });

    connect(&m_model, &FloatingPanelModel::isShowingChanged, this, &MeetingBadgeView::followReveal);
    connect(&m_model, &FloatingPanelModel::revealStartChanged, this, &MeetingBadgeView::followReveal);
    connect(&m_recorder, &MeetingRecorder::phaseChanged, this, &MeetingBadgeView::followContent);
    connect(&m_recorder, &MeetingRecorder::titleChanged, this, &MeetingBadgeView::followContent);
    connect(&m_recorder, &MeetingRecorder::liveLineChanged, this, &MeetingBadgeView::followContent);
    connect(&m_recorder, &MeetingRecorder::isScreenRecordingChanged, this, &MeetingBadgeView::followContent);
    // A new start also moves the moments at which the seconds turn, so a pending tick is timed
    // again. There is none while the badge is hidden.
    connect(&m_recorder, &MeetingRecorder::startedAtChanged, this, [this] {
        followContent();
        if (m_clockTicker)
            scheduleClock();
    });
    // Gives the description, the button's place and m_frameReveal their first values before any
    // signal arrives.
    followContent();
}

MeetingBadgeView::~MeetingBadgeView() = default;

QString MeetingBadgeView::statusLine(const MeetingRecorder::Phase& phase, const QString& liveLine, const QString& title)
{
    // These two phases outrank the live line, so words still coming in during a stop do not cover
    // the saving text.
    switch (phase.kind()) {
    case MeetingRecorder::Phase::Starting:
        return MeetingCaptureTexts::starting.toString();
    case MeetingRecorder::Phase::Stopping:
        return MeetingCaptureTexts::saving.toString();
    default:
        break;
    }
    if (!liveLine.isEmpty())
        return liveLine;
    return MeetingCaptureTexts::recording.toString() + title;
}

QString MeetingBadgeView::clockText(const std::optional<QDateTime>& startedAt, const QDateTime& now)
{
    // A wall clock set back before the start shows the start.
    const qint64 seconds = startedAt ? std::max<qint64>(0, startedAt->msecsTo(now) / 1000) : 0;
    // 3725 s gives 3725 % 3600 = 125, so 2 minutes, with a rest of 5 and 1 hour: "1:02:05".
    // Milliseconds are cut, not rounded: 59,999 ms is still "00:59".
    const qint64 minutes = seconds % 3600 / 60;
    const qint64 rest = seconds % 60;
    if (seconds < 3600)
        return QString::asprintf("%02lld:%02lld", minutes, rest);
    return QString::asprintf("%lld:%02lld:%02lld", seconds / 3600, minutes, rest);
}

QSize MeetingBadgeView::panelSize()
{
    // Measured once: the faces do not change while the app runs. Up to 99 hours.
    static const QSize size = [] {
        // fixedWidth() leaves out the inset around the card, so it is added on both sides here;
        // rounding up keeps a fraction of a point from cutting the line.
        const double widest = fixedWidth() + clockLineWidth(u"00:00:00"_s, true) + 2 * inset;
        return QSize(std::max(smallestPanelSize.width(), int(std::ceil(widest))), smallestPanelSize.height());
    }();
    return size;
}

double MeetingBadgeView::dotOpacity(double t)
{
    // Stays between 0.55 and 1. The absolute value halves the sine's period, so a pulse takes π /
    // 1.6, about 1.96 s.
    return 0.55 + 0.45 * std::abs(std::sin(1.6 * t));
}

double MeetingBadgeView::now() const
{
    return ReferenceDate::secondsTo(m_clock.now());
}

// The reveal only shifts the result; no size depends on it. Text column, grid and button are each
// centred on the middle of one row, which is as tall as the tallest of them.
MeetingBadgeView::Layout MeetingBadgeView::layout(double reveal) const
{
    const QFontMetricsF status(statusFont());
    const QFontMetricsF clock(clockFont());
    const QSizeF stop = stopBodySize();
    const double firstRow = std::max(dotSide, status.height());
    const double secondRow = clock.height();
    const double column = firstRow + rowSpacing + secondRow;
    const double rowHeight = std::max({column, PixelVoiceGrid::shape(true).height, stop.height()});

    const QString statusText = statusLine(m_recorder.phase(), m_recorder.liveLine(), m_recorder.title());
    // Shaping a line costs more than the rest of a frame: measured once per text.
    if (statusText != m_statusMeasure.text) {
        m_statusMeasure.text = statusText;
        const bool live = showsLiveLine(m_recorder.phase(), m_recorder.liveLine());
        // Measured after the same shortening and replacing that elidedStatus() applies, so the
        // width belongs to the text that is drawn.
        m_statusMeasure.width = status.horizontalAdvance(oneLine(shownPart(statusText, live)));
    }
    const double statusWidth = m_statusMeasure.width;
    const QString clockShown = clockText(m_recorder.startedAt(), m_clock.now());
    const double clockWidth = clock.horizontalAdvance(clockShown);
    const double clockLine = clockLineWidth(clockShown, m_recorder.isScreenRecording());
    // The card hugs its content up to the window's width; then the status line gives way.
    const double panelWidth = panelSize().width();
    const double fixed = fixedWidth();
    const double naturalColumn = std::max(dotSide + lineSpacing + statusWidth, clockLine);
    // In a 336-point window with a fixed part of 200, the column gets at most 336 - 24 - 200 = 112
    // points. A status that needs 163 with its dot is held to 112, which leaves 99 for the text.
    const double columnWidth = std::clamp(naturalColumn, 0.0, std::max(0.0, panelWidth - 2 * inset - fixed));
    // Whole points, and centred on them: as wide as the window is, odd or even.
    double cardWidth = std::ceil(fixed + columnWidth);
    // Half of an odd difference would put the card's edges between two points. A card of 287 in a
    // window of 336 leaves 49, so it grows to 288 and has 24 on each side.
    if ((int(panelWidth) - int(cardWidth)) % 2 != 0)
        cardWidth += cardWidth < panelWidth - 2 * inset ? 1 : -1;
    const double cardHeight = 2 * verticalPadding + rowHeight;

    Layout at;
    // The slide is added after the rounding, and everything below is placed from the shifted card,
    // so the content travels with it.
    at.card = CardReveal::onWholePoints(QRectF((panelWidth - cardWidth) / 2, inset, cardWidth, cardHeight))
                  .translated(0, CardReveal::slideOffset(slide, reveal, m_compositing));
    const double left = at.card.left() + horizontalPadding;
    const double middle = at.card.top() + verticalPadding + rowHeight / 2;
    const double columnTop = middle - column / 2;
    at.dot = QRectF(left, columnTop + (firstRow - dotSide) / 2, dotSide, dotSide);
    at.status =
        QRectF(at.dot.right() + lineSpacing, columnTop, std::max(0.0, columnWidth - dotSide - lineSpacing), firstRow);
    const double secondTop = columnTop + firstRow + rowSpacing;
    at.clock = QRectF(left, secondTop, std::min(clockWidth, columnWidth), secondRow);
    if (m_recorder.isScreenRecording()) {
        // Follows the clock's real width, so the mark moves when the clock gains a digit.
        const double markLeft = at.clock.right() + lineSpacing;
        at.screenMark = QRectF(markLeft, secondTop, std::max(0.0, left + columnWidth - markLeft), secondRow);
    }
    const double gridHeight = PixelVoiceGrid::shape(true).height;
    // Placed after the whole column, not after the text in it, so the grid and the button stay put
    // while the column's width does.
    at.grid = QRectF(left + columnWidth + itemSpacing, middle - gridHeight / 2, gridWidth, gridHeight);
    at.stop = QRectF(QPointF(at.grid.right() + itemSpacing, middle - stop.height() / 2), stop);
    return at;
}

double MeetingBadgeView::reveal() const
{
    return CardReveal::progress(m_model.isShowing(), m_model.revealStart(), m_clock.now());
}

double MeetingBadgeView::shownReveal() const
{
    // Before the first frame there is no stored reveal, and the current one serves.
    return m_compositing || !m_frameReveal ? reveal() : *m_frameReveal;
}

QRegion MeetingBadgeView::drawnRegion() const
{
    const double shown = shownReveal();
    return CardReveal::drawnRegion(layout(shown).card, shown);
}

void MeetingBadgeView::setCompositing(bool compositing)
{
    m_compositing = compositing;
    update();
}

QString MeetingBadgeView::shownStatus(double width) const
{
    const QString source = statusLine(m_recorder.phase(), m_recorder.liveLine(), m_recorder.title());
    // The width is part of the key, as the same text is cut elsewhere when the column changes. The
    // initial -1 matches no width from layout(), which are 0 or more, so the first call does the
    // work.
    if (source != m_shownStatus.source || width != m_shownStatus.width) {
        m_shownStatus.source = source;
        m_shownStatus.width = width;
        m_shownStatus.shown = elidedStatus(width);
    }
    return m_shownStatus.shown;
}

QString MeetingBadgeView::elidedStatus(double width) const
{
    const QFontMetricsF metrics(statusFont());
    const QString& live = m_recorder.liveLine();
    if (showsLiveLine(m_recorder.phase(), live))
        return metrics.elidedText(oneLine(shownPart(live, true)), Qt::ElideLeft, width);
    // Here statusLine() cannot return the live line: it is empty or outranked by the phase. Only
    // the title is shortened beforehand, so the words in front of it stay whole.
    const QString status = statusLine(m_recorder.phase(), live, shownPart(m_recorder.title()));
    return metrics.elidedText(oneLine(status), Qt::ElideRight, width);
}

void MeetingBadgeView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Uses the same reveal as drawnRegion(), so the pixels and the reported region agree.
    paintCard(painter, shownReveal(), event->rect());
}

void MeetingBadgeView::paintCard(QPainter& painter, double reveal, const QRect& dirty) const
{
    // The timers use the same threshold, so a withdrawn card asks for no repaints.
    if (reveal <= 0.001)
        return;
    // Between reveals the screen asks for the dot, the grid or the clock alone.
    const auto due = [&dirty](const QRectF& area) {
        // The extra point on each side takes in edges that antialiasing spreads past the
        // rectangle; the dot and clock timers widen their areas by the same amount.
        return dirty.isNull() || dirty.intersects(area.toAlignedRect().adjusted(-1, -1, 1, 1));
    };
    const Layout at = layout(reveal);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted whichever part is due, since the dot, the texts and the grid lie on top of it.
    m_surface.paint(painter, at.card, reveal, m_compositing);

    if (const double content = CardReveal::contentOpacity(reveal); content > 0) {
        const double t = now();
        if (due(at.dot)) {
            // setOpacity() replaces the earlier value, so the fade is multiplied in by hand:
            // content at 0.5 and a pulse of 0.55 give 0.275. The line after the dot sets the plain
            // fade again for the rest.
            painter.setOpacity(content * dotOpacity(t));
            painter.fillRect(at.dot, TamsoPalette::forest());
        }
        painter.setOpacity(content);

        if (due(at.status)) {
            painter.setFont(statusFont());
            painter.setPen(TamsoPalette::ink());
            painter.drawText(at.status, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             shownStatus(at.status.width()));
        }
        if (due(at.clock)) {
            painter.setFont(clockFont());
            painter.setPen(TamsoPalette::alpha48());
            painter.drawText(at.clock, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             clockText(m_recorder.startedAt(), m_clock.now()));
        }
        if (!at.screenMark.isNull() && due(at.screenMark)) {
            painter.setFont(clockFont());
            painter.setPen(TamsoPalette::alpha40());
            painter.drawText(at.screenMark, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             MeetingCaptureTexts::screen.toString());
        }

        // The grid keeps to its frame: at this width its columns would run on under "Stop".
        if (due(at.grid)) {
            // This inner pair ends the clip together with the grid.
            painter.save();
            painter.setClipRect(at.grid);
            PixelVoiceGrid::paint(painter, at.grid, m_recorder.audioLevel(), true, t);
            painter.restore();
        }
    }
    painter.restore();
}

void MeetingBadgeView::followReveal()
{
    // The ticker calls frame() for the steps of the reveal.
    m_revealTicker.follow(m_model.revealStart());
}

void MeetingBadgeView::followContent()
{
    // Assistive tools read the whole line, also where the badge cuts it.
    setAccessibleDescription(statusLine(m_recorder.phase(), m_recorder.liveLine(), m_recorder.title()));
    frame();
}

bool MeetingBadgeView::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    // A status line the badge cuts (a long meeting title) can be read whole on hover.
    const auto* help = static_cast<QHelpEvent*>(event);
    const Layout at = layout(reveal());
    const QString whole = statusLine(m_recorder.phase(), m_recorder.liveLine(), m_recorder.title());
    // Compared with the text as drawn at this width, so a line that fits whole gets no tooltip,
    // and one left open from before is hidden.
    if (at.status.contains(help->pos()) && shownStatus(at.status.width()) != whole)
        QToolTip::showText(help->globalPos(), whole, this, at.status.toAlignedRect());
    else
        QToolTip::hideText();
    return true;
}

void MeetingBadgeView::frame()
{
    // Stored before the signal goes out: a listener that asks for drawnRegion() without a
    // compositor must get this frame's reveal and not the last one's.
    m_frameReveal = reveal();
    const double shown = *m_frameReveal;
    const Layout at = layout(shown);
    // Kept for the clock's tick, which compares it with a new layout to see whether the card
    // changed.
    m_laidCard = at.card;
    placeStop(at, shown);
    update();
    emit drawnRegionChanged();
}

void MeetingBadgeView::placeStop(const Layout& at, double reveal)
{
    m_stop->resize(m_stop->sizeHint());
    // The widget can be larger than the body it draws, and it is the body that belongs in at.stop.
    // With the body at (4, 4) inside the widget and a target of (200, 30), the widget moves to
    // (196, 26).
    m_stop->move((at.stop.topLeft() - m_stop->bodyRect().topLeft()).toPoint());
    const double content = CardReveal::contentOpacity(reveal);
    // Hidden and not merely transparent, so a withdrawn badge has no button that takes clicks.
    m_stop->setVisible(content > 0);
    // Drawn through an offscreen copy only while it fades.
    m_stopFade->setEnabled(content < 1);
    m_stopFade->setOpacity(content);
}

void MeetingBadgeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startTickers();
}

void MeetingBadgeView::hideEvent(QHideEvent* event)
{
    // A null m_clockTicker is also what keeps a change of the start time from scheduling a tick
    // while the badge is hidden.
    m_dotTicker.reset();
    m_gridTicker.reset();
    m_clockTicker.reset();
    QWidget::hideEvent(event);
}

void MeetingBadgeView::startTickers()
{
    m_dotTicker = m_scheduler.repeating(dotInterval, [this] {
        if (reveal() > 0.001)
            update(layout(reveal()).dot.toAlignedRect().adjusted(-1, -1, 1, 1));
    });
    // No signal of the audio level is followed here: paintCard() reads it anew at each of these
    // ticks. The grid is clipped to its frame, so its area needs no margin.
    m_gridTicker = m_scheduler.repeating(std::chrono::milliseconds(PixelVoiceGrid::frameMilliseconds), [this] {
        if (reveal() > 0.001)
            update(layout(reveal()).grid.toAlignedRect());
    });
    scheduleClock();
}

void MeetingBadgeView::scheduleClock()
{
    // The clock turns when a whole second of the recording has passed.
    const std::optional<QDateTime>& start = m_recorder.startedAt();
    // 12,340 ms after the start this is 340, so the next tick comes in 660 ms. The second modulo
    // handles a start in the future: -300 becomes 700, a wait of 300 ms. Without a start the wait
    // is a full second.
    const qint64 intoSecond = start ? ((start->msecsTo(m_clock.now()) % 1000) + 1000) % 1000 : 0;
    m_clockTicker = m_scheduler.singleShot(Scheduler::Duration(1000 - intoSecond), [this] {
        if (reveal() > 0.001) {
            // Laid out again because the clock text depends on the time, and no signal tells that
            // it has grown wider.
            const Layout at = layout(reveal());
            // A clock of another width ("1:00:00") moves what follows it.
            if (at.card != m_laidCard)
                frame();
            else
                update(at.clock.united(at.screenMark).toAlignedRect().adjusted(-1, -1, 1, 1));
        }
        // Timed from the clock anew after each tick, so a late one does not delay those that
        // follow. This goes on while the card is withdrawn, until the widget is hidden.
        scheduleClock();
    });
}

#pragma once

#include "meetings/capture/MeetingRecorder.h"
#include "overlay/CardSurface.h"
#include "overlay/RevealTicker.h"

#include <QRectF>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <optional>

class Clock;
class FloatingPanelModel;
class QGraphicsOpacityEffect;
class QRandomGenerator;
class ScheduledTask;
class Scheduler;
class TamsoScrambleButton;

// The recording badge: a pulsing dot and one status line, the recording's
// clock ("· SCREEN" beside it while the screen is recorded too), the voice
// grid and "Stop". It shows the recorder's state and keeps none of its own;
// the card hugs its content and assembles from cells like the prompt.
// Between reveals only what moves is repainted: the dot 20 times a second,
// the grid at its own rate, the clock each second.
class MeetingBadgeView final : public QWidget
{
    Q_OBJECT

public:
    struct Dependencies
    {
        FloatingPanelModel& model;
        MeetingRecorder& recorder;
        const Clock& clock;
        Scheduler& scheduler;
        QRandomGenerator& random;
    };

    static constexpr QSize smallestPanelSize {336, 78};
    static constexpr double inset = 12;
    static constexpr double slide = 14;
    static constexpr double gridWidth = 96;
    static constexpr CardShadow shadow {0.14, 16, {0, 6}};
    static constexpr Scheduler::Duration dotInterval {50};
    static constexpr Scheduler::Duration clockInterval {1000};

    explicit MeetingBadgeView(Dependencies dependencies, QWidget* parent = nullptr);
    ~MeetingBadgeView() override;

    // The badge's window: 336 × 78, wider when the faces need it for the
    // longest clock with "· SCREEN" beside it, so that line is never cut.
    static QSize panelSize();

    // "Starting…", "Saving…", else the live line, else "Recording " and the title.
    static QString statusLine(const MeetingRecorder::Phase& phase, const QString& liveLine, const QString& title);
    // Whole seconds since `startedAt`: "00:59", "59:59", "1:00:00"; "00:00"
    // without a start or before it.
    static QString clockText(const std::optional<QDateTime>& startedAt, const QDateTime& now);
    // The dot's opacity at `t` seconds since 2001-01-01 UTC.
    static double dotOpacity(double t);

    // Where everything sits at a reveal, in the view's coordinates, for the
    // recorder's state now.
    struct Layout
    {
        QRectF card;
        QRectF dot;
        QRectF status;
        QRectF clock;
        // Null while the screen is not recorded.
        QRectF screenMark;
        QRectF grid;
        QRectF stop;
    };
    Layout layout(double reveal) const;

    // How far the card is built now: 0 withdrawn, 1 whole.
    double reveal() const;
    // How far the card is built as drawn: without a compositor, as the last
    // frame laid it, so that the window's shape and its pixels show the same
    // cells (a cell in one and not in the other would show black).
    double shownReveal() const;
    QRegion drawnRegion() const;
    void setCompositing(bool compositing);
    bool isCompositing() const { return m_compositing; }
    TamsoScrambleButton& stopButton() { return *m_stop; }

    // The card at `reveal` (its button is a widget of its own); only the parts
    // that meet `dirty`, unless it is null.
    void paintCard(QPainter& painter, double reveal, const QRect& dirty = {}) const;
    // The status line as drawn in `width`: a live line loses its head, so its
    // newest words stay; anything else loses its tail.
    QString shownStatus(double width) const;

signals:
    // The drawn part changed: a frame of the reveal, or a card of another size.
    void drawnRegionChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString elidedStatus(double width) const;
    void followReveal();
    void followContent();
    void frame();
    void placeStop(const Layout& at, double reveal);
    void startTickers();
    void scheduleClock();
    double now() const;

    FloatingPanelModel& m_model;
    MeetingRecorder& m_recorder;
    const Clock& m_clock;
    Scheduler& m_scheduler;
    TamsoScrambleButton* m_stop;
    QGraphicsOpacityEffect* m_stopFade;
    bool m_compositing = true;
    // The reveal of the last frame.
    std::optional<double> m_frameReveal;
    // The card as the last frame laid it out.
    QRectF m_laidCard;
    mutable struct
    {
        QString text;
        double width = 0;
    } m_statusMeasure;
    mutable struct
    {
        QString source;
        double width = -1;
        QString shown;
    } m_shownStatus;
    CardSurface m_surface {shadow};
    RevealTicker m_revealTicker;
    std::unique_ptr<ScheduledTask> m_dotTicker;
    std::unique_ptr<ScheduledTask> m_gridTicker;
    std::unique_ptr<ScheduledTask> m_clockTicker;
};

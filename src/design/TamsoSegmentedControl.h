#pragma once

#include "design/AnimatedValue.h"

#include <QList>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class Clock;
class QPainter;
class Scheduler;

// The control's rounded track, filling `track`.
void paintSegmentTrack(QPainter& painter, const QRectF& track);
// The pill under the selected segment, with its shadow below `pill`.
void paintSegmentPill(QPainter& painter, const QRectF& pill);

// A row of labelled segments on a rounded track; a pill marks the segment whose
// value equals the selection and glides when the selection changes, the labels'
// colour and weight changing with it. A tap asks for its segment's value through
// selectionRequested(), even when it is already selected; only setSelection()
// moves the pill. Assistive tools see a tab list whose tabs are the segments.
class TamsoSegmentedControl : public QWidget
{
    Q_OBJECT

public:
    // A value, distinct among the options, and the label shown for it.
    using Option = std::pair<QVariant, QString>;

    static constexpr qreal segmentPadding = 10;
    static constexpr qreal segmentSpacing = 2;
    static constexpr qreal trackPadding = 2;
    static constexpr qreal segmentHeight = 32;
    static constexpr qreal pressedLabelScale = 0.96;

    TamsoSegmentedControl(QList<Option> options, QVariant selection, bool fullWidth, const Clock& clock,
                          Scheduler& scheduler, QWidget* parent = nullptr);

    const QList<Option>& options() const { return m_options; }
    QVariant selection() const { return m_selection; }
    void setSelection(const QVariant& selection);

    // Asks for the segment's value, as a tap on it does.
    void activateSegment(int index);

    // The option equal to the selection, or -1.
    int selectedIndex() const;
    // The track, inside the room kept below it for the pill's shadow.
    QRectF trackRect() const;
    QList<QRectF> segmentRects() const;
    // Where the pill is shown now; none when no option is selected.
    bool hasPill() const { return selectedIndex() >= 0; }
    QRectF pillRect() const;
    bool isPillMoving() const { return m_pillTravel.isMoving(); }
    qreal labelScale(int index) const;
    // How far a label has gone from the regular, grey look (0) to the
    // selected, medium-weight ink one (1); it moves with the pill.
    qreal labelEmphasis(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void selectionRequested(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The segment's width with its label `emphasis` of the way to medium.
    qreal naturalSegmentWidth(int index, qreal emphasis) const;
    QMargins shadowRoom() const;
    int segmentAt(const QPointF& position) const;
    void paintLabel(QPainter& painter, int index, const QRectF& segment) const;
    void announceSelected(int index);

    QList<Option> m_options;
    QVariant m_selection;
    bool m_fullWidth;
    QRectF m_pillFrom; // where a glide began
    AnimatedValue<double> m_pillTravel; // 0 at m_pillFrom, 1 on the selected segment
    std::vector<std::unique_ptr<AnimatedValue<double>>> m_emphasis; // one per option
    int m_pressedIndex = -1;
    AnimatedValue<double> m_pressScale;
};

#pragma once

#include "design/AnimatedValue.h"

#include <QList>
#include <QVariant>
#include <QWidget>

#include <utility>

class Clock;
class QPainter;
class Scheduler;

// The control's rounded track, filling `track`.
void paintSegmentTrack(QPainter& painter, const QRectF& track);
// The pill under the selected segment, with its shadow below `pill`.
void paintSegmentPill(QPainter& painter, const QRectF& pill);

// A row of labelled segments on a rounded track; a pill marks the segment whose
// value equals the selection and glides when the selection changes. A tap asks
// for its segment's value through selectionRequested(), even when it is already
// selected; only setSelection() moves the pill.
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

    // The option equal to the selection, or -1.
    int selectedIndex() const;
    QList<QRectF> segmentRects() const;
    // Where the pill is shown now; none when no option is selected.
    bool hasPill() const { return selectedIndex() >= 0; }
    QRectF pillRect() const;
    bool isPillMoving() const { return m_pill.isMoving(); }
    qreal labelScale(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void selectionRequested(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont labelFont(int index) const;
    qreal naturalSegmentWidth(int index) const;
    int segmentAt(const QPointF& position) const;
    QColor labelColour(int index) const;

    QList<Option> m_options;
    QVariant m_selection;
    bool m_fullWidth;
    int m_previousIndex = -1; // the segment the pill is leaving, for the label fade
    AnimatedValue<QRectF> m_pill; // used only while gliding
    AnimatedValue<double> m_selectionFade; // 0 at the previous segment, 1 at the selected one
    int m_pressedIndex = -1;
    AnimatedValue<double> m_pressScale;
};

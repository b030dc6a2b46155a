#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// A checked item: a square of `tint` with a white tick.
class TamsoCheckMark : public QWidget
{
    Q_OBJECT

public:
    TamsoCheckMark(qreal size, const QColor& tint, QWidget* parent = nullptr);

    qreal size() const { return m_size; }
    QColor tint() const { return m_tint; }

    // The tick's line width: a tenth of the side and a bit, never thinner than 1.3.
    static qreal tickWidth(qreal size);
    // The mark filling the square of side `size` at `origin`.
    static void paint(QPainter& painter, const QPointF& origin, qreal size, const QColor& tint);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const qreal m_size;
    const QColor m_tint;
};

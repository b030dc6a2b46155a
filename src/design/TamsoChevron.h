#pragma once

#include <QWidget>

class QPainter;

// A right-pointing chevron stroked in `colour` inside the square `square`.
void paintChevron(QPainter& painter, const QRectF& square, const QColor& colour);

// The chevron as a widget of `size` × `size`, stroked in the foreground colour.
class TamsoChevron : public QWidget
{
    Q_OBJECT

public:
    explicit TamsoChevron(qreal size, QWidget* parent = nullptr);

    // The three points of the stroke, in widget coordinates.
    static QList<QPointF> strokePoints(const QRectF& square);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_size;
};

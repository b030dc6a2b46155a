#pragma once

#include <QWidget>

class QPainter;

// A plus of two one-point bars centred in `square`, in the frames' plus ink.
void paintCornerPlus(QPainter& painter, const QRectF& square);

// The plus that frames and cards set at their corners; it takes no pointer
// events, so what lies under it stays clickable.
class CornerPlus : public QWidget
{
    Q_OBJECT

public:
    static constexpr int side = 13;

    explicit CornerPlus(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

#pragma once

#include <QWidget>

// An unchecked item: a hairline square, unfilled, as large as a TamsoCheckMark
// of the same size.
class TamsoEmptyMark : public QWidget
{
    Q_OBJECT

public:
    explicit TamsoEmptyMark(qreal size, QWidget* parent = nullptr);

    qreal size() const { return m_size; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const qreal m_size;
};

#pragma once

#include <QImage>
#include <QWidget>

class QPainter;

// The product mark at a given height. Without its image, a forest square.
class TamsoMark : public QWidget
{
    Q_OBJECT

public:
    // The mark's width over its height.
    static constexpr qreal aspect = 0.7113394408231748;

    // "tamso-mark.png" from the textures, loaded once per process; null when missing.
    static const QImage& sharedImage();

    explicit TamsoMark(qreal size, QWidget* parent = nullptr);
    // With `image` in place of the shared one (a null image draws the square).
    TamsoMark(qreal size, QImage image, QWidget* parent = nullptr);

    qreal size() const { return m_size; }
    // The mark's width and height in points.
    QSizeF markSize() const;
    QSize sizeHint() const override;

    // The mark (or the square) of `size`, centred in `rect`.
    static void paint(QPainter& painter, const QRectF& rect, qreal size, const QImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QSizeF markSize(qreal size, const QImage& image);

    const qreal m_size;
    const QImage m_image;
};

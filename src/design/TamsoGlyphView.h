#pragma once

#include "design/TamsoGlyph.h"

#include <QWidget>

class QPainter;

// One line icon, drawn in its widget's foreground colour. The icon is designed
// in a 24 × 24 box and scaled to the widget's smaller side, anchored at the
// top-left corner; the stroke keeps `lineWidth` on screen at every size.
class TamsoGlyphView : public QWidget
{
    Q_OBJECT

public:
    TamsoGlyphView(TamsoGlyph glyph, qreal lineWidth, QWidget* parent = nullptr);

    TamsoGlyph glyph() const { return m_glyph; }
    void setGlyph(TamsoGlyph glyph);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal lineWidth);

    QSize sizeHint() const override;

    // Strokes `glyph` into `frame` as the view does; for item delegates and
    // other painters that draw icons themselves.
    static void paint(QPainter& painter, const QRectF& frame, TamsoGlyph glyph, qreal lineWidth, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TamsoGlyph m_glyph;
    qreal m_lineWidth;
};

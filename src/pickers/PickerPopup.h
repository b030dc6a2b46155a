#pragma once

#include "overlay/CardSurface.h"

#include <QWidget>

class CompositingManager;

// The window a picker opens in: a card on the paper under a hairline, with the
// floating cards' shadow where a compositor can show it, placed below or above
// the button that opened it and kept inside the screen's available area.
// The shadow lies in a see-through margin around the card; without a
// compositor that margin would show black, so there is none and the hairline
// alone is the card's edge.
// A click outside the card or Escape closes it and changes nothing; the picker
// closes it itself after a choice. Deleted once closed.
class PickerPopup : public QWidget
{
    Q_OBJECT

public:
    // The side of its button a popup opens on, while there is room there.
    enum class Side {
        Below,
        Above,
    };

    // The compositor is asked once, as the popup is made.
    explicit PickerPopup(const CompositingManager& compositor, QWidget* parent = nullptr);

    // Shows it under `anchor` (above it when there is no room below).
    void showBelow(const QWidget& anchor);
    // Shows it on `side` of `anchor` (on the other side when there is no room).
    void showBeside(const QWidget& anchor, Side side);
    // Where showBeside() puts a card of `size` for an anchor at `anchor`
    // within `available`, all in screen coordinates: on `side` while the
    // card has room there, else on the other side while it has room there,
    // else on the side with more room, made as high as that room (its list
    // scrolls). Never over its button, never outside the area.
    static QRect placement(const QRect& anchor, const QSize& size, const QRect& available, Side side = Side::Below);

    // The card within the window, and its size; the rest is the shadow's margin.
    QRect cardRect() const { return contentsRect(); }
    QSize cardSize() const { return cardRect().size(); }
    // Where the card lies on the screen.
    QRect cardGeometry() const { return cardRect().translated(geometry().topLeft()); }
    bool hasShadow() const { return m_shadowMargins != QMargins(); }

    static constexpr int gap = 4;
    // The floating cards' shadow.
    static constexpr CardShadow shadow {0.16, 20, {0, 8}};

signals:
    void closed();

protected:
    // The card's size; the window adds the shadow's margin.
    void setCardSize(const QSize& size);
    // The height of the card where only `room` is left for it: a picker whose
    // list would end on a row cut short takes the rows that fit whole.
    virtual int shortenedHeight(int room) const { return room; }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QMargins m_shadowMargins;
    QWidget* m_outline;
};

#pragma once

#include "core/OverlayAnchor.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

// One place of the recording panel: a small screen with the panel's bar at
// that place, forest when it is the chosen one. Its text, tooltip and
// accessible name are the place's name ("Top left" …); the chosen cell is
// checked.
class AnchorCell final : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr QSize cellSize {58, 38};
    static constexpr QSizeF barSize {26, 7};
    static constexpr qreal barInset = 4;

    explicit AnchorCell(OverlayAnchor anchor, QWidget* parent = nullptr);

    OverlayAnchor anchor() const { return m_anchor; }
    // Where the bar is drawn, in the cell.
    QRectF barRect() const;
    static QString name(OverlayAnchor anchor);

    QSize sizeHint() const override { return cellSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OverlayAnchor m_anchor;
};

// The grid the user picks the recording panel's place in, always open: one
// line of cells per entry of `rows`, as given. A click asks for the cell's
// place; only setSelection() marks it.
class AnchorPicker final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int padding = 12;
    static constexpr int spacing = 22;

    // The settings' rows: the top three places, then the bottom three.
    static QList<QList<OverlayAnchor>> standardRows();

    AnchorPicker(OverlayAnchor selection, const QList<QList<OverlayAnchor>>& rows, QWidget* parent = nullptr);

    OverlayAnchor selection() const { return m_selection; }
    void setSelection(OverlayAnchor selection);
    QList<AnchorCell*> cells() const { return m_cells; }

signals:
    void chosen(OverlayAnchor anchor);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OverlayAnchor m_selection;
    QList<AnchorCell*> m_cells;
};

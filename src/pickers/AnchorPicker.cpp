/*
 * Lays out lines of checkable cells, each painting a small bar at the place it stands for, and
 * reports clicks without acting on them. A click puts the cell's mark back to what the stored
 * selection says and emits chosen(); the mark moves when setSelection() is called, which goes
 * through all the cells. A cell paints from its own checked state and place, so it needs to know
 * nothing of the picker.
 */
#include "pickers/AnchorPicker.h"

#include "design/ControlPainters.h"
#include "design/TamsoPalette.h"
#include "pickers/PickerTexts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

AnchorCell::AnchorCell(OverlayAnchor anchor, QWidget* parent)
    : QAbstractButton(parent)
    , m_anchor(anchor)
{
    // A checkable button flips its own state on a click before it emits clicked(); the picker's
    // handler sets that right.
    setCheckable(true);
    // Checked only by the picker, from the setting.
    setAutoExclusive(false);
    // barRect() works from cellSize and not from the widget's actual size, so the two have to stay
    // equal.
    setFixedSize(cellSize);
    setCursor(Qt::PointingHandCursor);
    setText(name(anchor));
    setToolTip(name(anchor));
    setAccessibleName(name(anchor));
}

QString AnchorCell::name(OverlayAnchor anchor)
{
    switch (anchor.value()) {
    case OverlayAnchor::TopLeft:
        return PickerTexts::topLeft.toString();
    case OverlayAnchor::TopCenter:
        return PickerTexts::topCenter.toString();
    case OverlayAnchor::TopRight:
        return PickerTexts::topRight.toString();
    case OverlayAnchor::BottomLeft:
        return PickerTexts::bottomLeft.toString();
    case OverlayAnchor::BottomCenter:
        return PickerTexts::bottomCenter.toString();
    case OverlayAnchor::BottomRight:
        return PickerTexts::bottomRight.toString();
    }
    return {};
}

QRectF AnchorCell::barRect() const
{
    const qreal left = barInset;
    // With a 58 by 38 cell and a 26 by 7 bar, the bar's left edge is at 4, 16 or 28 and its top at
    // 4 or 27.
    const qreal centre = (cellSize.width() - barSize.width()) / 2;
    const qreal right = cellSize.width() - barSize.width() - barInset;
    const qreal top = barInset;
    const qreal bottom = cellSize.height() - barSize.height() - barInset;
    switch (m_anchor.value()) {
    case OverlayAnchor::TopLeft:
        return {QPointF(left, top), barSize};
    case OverlayAnchor::TopCenter:
        return {QPointF(centre, top), barSize};
    case OverlayAnchor::TopRight:
        return {QPointF(right, top), barSize};
    case OverlayAnchor::BottomLeft:
        return {QPointF(left, bottom), barSize};
    case OverlayAnchor::BottomCenter:
        return {QPointF(centre, bottom), barSize};
    case OverlayAnchor::BottomRight:
        return {QPointF(right, bottom), barSize};
    }
    return {};
}

void AnchorCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool selected = isChecked();
    painter.fillRect(rect(), TamsoPalette::paper());
    paintHairline(painter, rect(), selected ? TamsoPalette::forest() : TamsoPalette::border());
    painter.fillRect(barRect(), selected ? TamsoPalette::forest() : TamsoPalette::alpha20());
}

QList<QList<OverlayAnchor>> AnchorPicker::standardRows()
{
    return {
        {OverlayAnchor::TopLeft, OverlayAnchor::TopCenter, OverlayAnchor::TopRight},
        {OverlayAnchor::BottomLeft, OverlayAnchor::BottomCenter, OverlayAnchor::BottomRight},
    };
}

AnchorPicker::AnchorPicker(OverlayAnchor selection, const QList<QList<OverlayAnchor>>& rows, QWidget* parent)
    : QWidget(parent)
    , m_selection(selection)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    for (const QList<OverlayAnchor>& anchors : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(spacing);
        // The stretches at both ends centre the line, so one with fewer cells sits in the middle
        // of the picker.
        line->addStretch(1);
        for (OverlayAnchor anchor : anchors) {
            auto* cell = new AnchorCell(anchor, this);
            // The click asks; the setting, once written, marks the cell.
            connect(cell, &QAbstractButton::clicked, this, [this, cell] {
                // The click has already toggled the cell. The mark is put back before the signal,
                // so a slot that calls setSelection() straight away has the last word; if the
                // choice is not taken up, the old mark stands.
                cell->setChecked(cell->anchor() == m_selection);
                emit chosen(cell->anchor());
            });
            line->addWidget(cell, 0, Qt::AlignVCenter);
            m_cells.append(cell);
        }
        line->addStretch(1);
        column->addLayout(line);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The member is set already, but the cells start unchecked; this marks the right one now that
    // they exist.
    setSelection(selection);
}

void AnchorPicker::setSelection(OverlayAnchor selection)
{
    m_selection = selection;
    // Each cell is set, as auto-exclusion is off and checking one does not clear another. A
    // selection with no cell in the rows leaves them all unmarked. setChecked() does not emit
    // clicked(), so nothing is asked for here.
    for (AnchorCell* cell : std::as_const(m_cells))
        cell->setChecked(cell->anchor() == selection);
}

void AnchorPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), TamsoPalette::surface());
    paintHairline(painter, rect(), TamsoPalette::border());
}

#pragma once

#include <QWidget>

// A speaker's share of the talk as a row of small cells at the leading edge,
// the first ones filled: as many as share × cells rounded up, at most all of
// them. Assistive tools read the share in whole percent ("13 percent").
class PixelBar final : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSizeF cellSize {5, 9};
    static constexpr qreal cellSpacing = 2;

    PixelBar(double share, int cells, QWidget* parent = nullptr);

    double share() const { return m_share; }
    int cells() const { return m_cells; }

    // Cell i is filled when share × cells > i. No cells for a count below
    // one, none filled for a share that is no number.
    static int filledCells(double share, int cells);
    // The share in whole percent, halves away from zero; 0 for a share that is no number.
    static long long percent(double share);
    // "13 percent".
    static QString spokenShare(double share);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_share;
    int m_cells;
};

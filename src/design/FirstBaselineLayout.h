#pragma once

#include <QLayout>
#include <QList>

// Lays widgets out left to right, `spacing` apart, with the first text
// baselines of all of them on one line, each at its preferred size. The
// baseline of a widget is its top margin plus its font's ascent, as for a
// one-line label.
class FirstBaselineLayout : public QLayout
{
    Q_OBJECT

public:
    explicit FirstBaselineLayout(qreal spacing, QWidget* parent = nullptr);
    ~FirstBaselineLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QRect> placements(const QPoint& origin) const;

    qreal m_spacing;
    QList<QLayoutItem*> m_items;
};

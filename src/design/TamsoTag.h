#pragma once

#include <QLabel>

// A small boxed label in capitals, tinted: mono 9 on a faint wash of the tint.
class TamsoTag : public QLabel
{
    Q_OBJECT

public:
    TamsoTag(const QString& text, const QColor& tint, QWidget* parent = nullptr);

    QColor tint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint;
};

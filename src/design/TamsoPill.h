#pragma once

#include <QColor>
#include <QWidget>

// A short status in tracked mono 10 (where a meeting stands with the notes
// service, whether dictation has speech access), framed by a faint hairline
// of its own colour.
class TamsoPill final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int pillHeight = 24;
    static constexpr int padding = 9;

    // `frameOpacity`: the hairline's share of the text's colour.
    explicit TamsoPill(qreal frameOpacity, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QColor colour() const { return m_colour; }
    void set(const QString& text, const QColor& colour);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_frameOpacity;
    QString m_text;
    QColor m_colour;
};

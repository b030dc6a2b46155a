#pragma once

#include <QColor>
#include <QWidget>

// Where a meeting stands with the meeting-notes service: a short text in
// capitals, in mono 10, framed by a hairline of its own colour.
class StatusPill final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int height = 24;
    static constexpr int padding = 9;

    explicit StatusPill(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QColor colour() const { return m_colour; }
    void set(const QString& text, const QColor& colour);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_colour;
};

#pragma once

#include <QColor>
#include <QWidget>

// Whether dictation has speech access, in the header: a short mono text framed
// by a faint hairline of its own colour, on the header's own background.
class ConnectionPill final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int pillHeight = 24;
    static constexpr int padding = 9;
    static constexpr qreal frameOpacity = 0.2;

    explicit ConnectionPill(QWidget* parent = nullptr);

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

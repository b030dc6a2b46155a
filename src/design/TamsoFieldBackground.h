#pragma once

#include <QObject>

class QLineEdit;

// The chrome of every text field: sans 13 in ink, 10 points in from each side,
// a fixed height, on the surface colour inside a hairline. It paints around the
// field's own drawing, so the field keeps its editing behaviour.
class TamsoFieldBackground : public QObject
{
    Q_OBJECT

public:
    TamsoFieldBackground(QLineEdit& field, qreal height);

    qreal height() const { return m_height; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit& m_field;
    qreal m_height;
    bool m_painting = false;
};

// Gives `field` the chrome; the field owns it.
void tamsoField(QLineEdit& field, qreal height);

#pragma once

#include <QLabel>

// The small capitals above a heading: mono 10 semibold, widely tracked, tinted.
class TamsoEyebrow : public QLabel
{
    Q_OBJECT

public:
    TamsoEyebrow(const QString& text, const QColor& tint, QWidget* parent = nullptr);
};

#pragma once

#include <QString>
#include <QWidget>

class FlagImageCache;
class QPainter;

// A country's flag as a small circle, beside a language's name. Without the
// flag's file it shows a faint grey circle instead.
class FlagIcon : public QWidget
{
    Q_OBJECT

public:
    // `size` in points: the widget is `size` by `size`.
    FlagIcon(FlagImageCache& cache, QString countryCode, double size, QWidget* parent = nullptr);

    const QString& countryCode() const { return m_countryCode; }
    void setCountryCode(QString countryCode);

    QSize sizeHint() const override;

    // Draws the circle centred in `frame`, `size` points across; for item
    // delegates that draw rows themselves.
    static void paint(QPainter& painter, const QRectF& frame, FlagImageCache& cache, QStringView countryCode,
                      double size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FlagImageCache& m_cache;
    QString m_countryCode;
    double m_size;
};

#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class QPainter;

// A dither texture filling the whole widget under a white veil.
class TamsoMesh : public QWidget
{
    Q_OBJECT

public:
    enum class Tone { gold, green, sky, ash };

    static const QList<Tone>& allTones();
    // The texture's name: "dither-gold", "dither-green", "dither-sky", "dither-ash".
    static QString textureName(Tone tone);

    // `wash` is the opacity of the white veil, 0 to 1.
    explicit TamsoMesh(Tone tone, qreal wash = 0, QWidget* parent = nullptr);

    Tone tone() const { return m_tone; }
    qreal wash() const { return m_wash; }

    // The tone's texture filling `rect` (cropped to keep its aspect), under
    // white at `wash`; the surface colour, unveiled, when the texture is
    // missing.
    static void paint(QPainter& painter, const QRectF& rect, Tone tone, qreal wash);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The tone's texture; only successful loads are kept, so a file that
    // appears later is still found.
    static QImage texture(Tone tone);

    const Tone m_tone;
    const qreal m_wash;
};

/*
 * Fills a rectangle with a tone's texture and lays translucent white over it. The widget's
 * paintEvent and outside callers share the static paint, which fetches its image through a cache
 * common to the whole process.
 */
#include "design/TamsoMesh.h"

#include "design/TamsoAccessibility.h"
#include "design/TamsoAsset.h"
#include "design/TamsoPalette.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

const QList<TamsoMesh::Tone>& TamsoMesh::allTones()
{
    static const QList<Tone> tones {Tone::gold, Tone::green, Tone::sky, Tone::ash};
    return tones;
}

QString TamsoMesh::textureName(Tone tone)
{
    switch (tone) {
    case Tone::gold:
        return u"dither-gold"_s;
    case Tone::green:
        return u"dither-green"_s;
    case Tone::sky:
        return u"dither-sky"_s;
    case Tone::ash:
        return u"dither-ash"_s;
    }
    return {};
}

TamsoMesh::TamsoMesh(Tone tone, qreal wash, QWidget* parent)
    : QWidget(parent)
    , m_tone(tone)
    , m_wash(std::isfinite(wash) ? std::clamp<qreal>(wash, 0, 1) : 0)
{
    // Qt does not clear the background first, so paint has to cover the whole widget, in the
    // fallback branch as well.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hideFromAssistiveTools(*this);
}

QImage TamsoMesh::texture(Tone tone)
{
    // This table has no lock, so calls must not overlap across threads.
    static QHash<Tone, QImage> loaded;
    if (const auto found = loaded.constFind(tone); found != loaded.cend())
        return *found;
    QImage image = TamsoAsset::image(textureName(tone), u"webp"_s);
    if (!image.isNull())
        loaded.insert(tone, image);
    return image;
}

void TamsoMesh::paint(QPainter& painter, const QRectF& rect, Tone tone, qreal wash)
{
    const QImage image = texture(tone);
    if (image.isNull()) {
        painter.fillRect(rect, TamsoPalette::surface());
        return;
    }
    // Scaled to fill: the image covers the rect, centred, and is cropped by it.
    const QSizeF scaled = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
    // A 400 × 400 image in a 300 × 100 rect scales to 300 × 300; centred, it overhangs by 100
    // above and below, and the clip keeps the middle third.
    QRectF target(QPointF(0, 0), scaled);
    target.moveCenter(rect.center());
    painter.save();
    // Intersecting keeps a clip the caller has already set.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    QColor veil(Qt::white);
    veil.setAlphaF(float(wash));
    painter.fillRect(rect, veil);
    painter.restore();
}

void TamsoMesh::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_tone, m_wash);
}

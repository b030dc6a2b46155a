/*
 * Draws a small button that fades in and out with the news of an update. setVersion sets the text
 * and starts the fade, and each step of the animation calls followOpacity, which repaints the chip
 * and hides it once it has faded out.
 */
#include "settings/UpdateChip.h"

#include "design/ControlPainters.h"
#include "design/EaseOut.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"
#include "settings/SettingsTexts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

QFont chipFont()
{
    return TamsoType::monoTracked(10, 0.8);
}

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

UpdateChip::UpdateChip(const Clock& clock, Scheduler& scheduler, QWidget* parent)
    : QAbstractButton(parent)
    , m_opacity(0.0, clock, scheduler, [this] { followOpacity(); })
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hide();
}

QString UpdateChip::label(const QString& version)
{
    return SettingsTexts::updateAvailable.toString().arg(version).toUpper();
}

void UpdateChip::setVersion(const std::optional<QString>& version)
{
    // Without a version the old text and size stay, so the chip still reads properly while it
    // fades away.
    if (version) {
        setText(label(*version));
        setAccessibleName(text());
        resize(sizeHint());
        // Shown before the fade starts, because followOpacity can hide the chip but does not show
        // it.
        show();
        m_opacity.animateTo(1.0, EaseOut {fadeSeconds});
    } else {
        m_opacity.animateTo(0.0, EaseOut {fadeSeconds});
    }
}

void UpdateChip::followOpacity()
{
    // Gone once faded out: nothing lies over the page then.
    if (m_opacity.value() <= 0 && !m_opacity.isMoving())
        hide();
    update();
}

QSize UpdateChip::sizeHint() const
{
    // Text 150.2 wide plus 9 on either side makes 168.2, rounded up to 169 so the label is not
    // squeezed.
    const qreal width = QFontMetricsF(chipFont()).horizontalAdvance(text()) + 2 * padding;
    return QSize(int(std::ceil(width)), chipHeight);
}

void UpdateChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(opacity());
    painter.fillRect(rect(), TamsoPalette::surfaceRaised());
    painter.fillRect(rect(), withAlpha(TamsoPalette::volt(), 0.35));
    paintHairline(painter, rect(), withAlpha(TamsoPalette::honeyInk(), 0.3));
    painter.setFont(chipFont());
    painter.setPen(TamsoPalette::honeyInk());
    painter.drawText(QRectF(rect()).adjusted(padding, 0, -padding, 0), Qt::AlignCenter | Qt::TextSingleLine, text());
}

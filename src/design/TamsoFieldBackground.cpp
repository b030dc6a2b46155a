/*
 * Restyles a line edit and then filters its paint events, wrapping the field's own drawing between
 * a fill and an outline. The filter is a child of the field, so it is deleted with it.
 */
#include "design/TamsoFieldBackground.h"

#include "design/ControlPainters.h"
#include "design/TamsoPalette.h"
#include "design/TamsoType.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>

namespace {

// QLineEdit keeps two pixels of its own on each side of the text.
constexpr int lineEditInnerMargin = 2;
constexpr int fieldHorizontalPadding = 10;

} // namespace

TamsoFieldBackground::TamsoFieldBackground(QLineEdit& field, qreal height)
    : QObject(&field)
    , m_field(field)
    , m_height(height)
{
    field.setFrame(false);
    field.setFont(TamsoType::sans(13));
    QPalette colours = field.palette();
    colours.setColor(QPalette::Base, TamsoPalette::surface());
    colours.setColor(QPalette::Text, TamsoPalette::ink());
    field.setPalette(colours);
    // 10 less the field's own 2 leaves 8 to ask for.
    const int margin = fieldHorizontalPadding - lineEditInnerMargin;
    field.setTextMargins(margin, 0, margin, 0);
    field.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field.setFixedHeight(qRound(height));
    field.installEventFilter(this);
}

bool TamsoFieldBackground::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_field || event->type() != QEvent::Paint || m_painting)
        return QObject::eventFilter(watched, event);
    {
        // This painter must end before the field paints itself, since a widget takes one active
        // painter at a time; the inner block ends it.
        QPainter painter(&m_field);
        painter.fillRect(m_field.rect(), TamsoPalette::surface());
    }
    // The field draws its text and cursor between the surface and the hairline.
    m_painting = true;
    // The resent event passes through this filter again, where m_painting lets it on to the field
    // instead of recursing.
    QCoreApplication::sendEvent(&m_field, event);
    m_painting = false;
    QPainter painter(&m_field);
    paintHairline(painter, m_field.rect(), TamsoPalette::border());
    // The field has already drawn, so the outer event stops here.
    return true;
}

void tamsoField(QLineEdit& field, qreal height)
{
    new TamsoFieldBackground(field, height);
}

/*
 * Builds a row from a mark and a label, both coloured with one tint that is fixed at construction.
 * Whether the mark is a tick or a bar is settled there too. Only the text can change later, and
 * the label alone holds it.
 */
#include "onboarding/NoticeRow.h"

#include "design/TamsoAccessibility.h"
#include "design/TamsoCheckMark.h"
#include "design/TamsoLabel.h"
#include "design/TamsoType.h"
#include "design/TextColour.h"

#include <QHBoxLayout>

namespace {

QWidget* makeBar(const QColor& tint, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setFixedSize(NoticeRow::barSize);
    // The bar has no paint code: this flag makes Qt fill it with the palette's Window colour, set
    // below.
    bar->setAutoFillBackground(true);
    QPalette colours = bar->palette();
    colours.setColor(QPalette::Window, tint);
    bar->setPalette(colours);
    hideFromAssistiveTools(*bar);
    return bar;
}

} // namespace

NoticeRow::NoticeRow(const QString& text, const QColor& tint, bool checked, QWidget* parent)
    : QWidget(parent)
    , m_tint(tint)
    , m_checked(checked)
    , m_mark(checked ? static_cast<QWidget*>(new TamsoCheckMark(checkSize, tint, this)) : makeBar(tint, this))
    , m_label(new TamsoLabel(text, this))
{
    m_label->setFont(TamsoType::sans(textSize));
    setTextColour(*m_label, tint);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // Top alignment keeps the mark beside the first line when the text wraps.
    row->addWidget(m_mark, 0, Qt::AlignTop);
    row->addWidget(m_label, 1, Qt::AlignTop);
}

QString NoticeRow::text() const
{
    return m_label->text();
}

void NoticeRow::setText(const QString& text)
{
    m_label->setText(text);
}

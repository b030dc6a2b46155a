/*
 * Swaps two child labels inside one clickable area: shown() picks the visible one, and both
 * sizeHint() and place() measure from it. A change of m_confirming therefore goes through
 * setConfirming(), which shows, places and re-measures together. The labels let the mouse through,
 * so clicks land on the button.
 */
#include "history/HistoryGlyphButton.h"

#include "design/TamsoGlyphView.h"
#include "design/TamsoPalette.h"
#include "design/TextColour.h"
#include "design/WidgetBuilders.h"

HistoryGlyphButton::HistoryGlyphButton(TamsoGlyph glyph, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent)
{
    setToolTip(tooltip);
    // A glyph has no text for screen readers: the tooltip names the action.
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* view = new TamsoGlyphView(glyph, 1.6, this);
    view->setFixedSize(14, 14);
    setTextColour(*view, TamsoPalette::alpha40());
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_glyph = view;
    place();
}

void HistoryGlyphButton::setConfirmation(QWidget* confirmation)
{
    m_confirmation = confirmation;
    m_confirmation->setParent(this);
    m_confirmation->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget* child : m_confirmation->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // setParent() hides the widget, so visibility is set again here from the current state.
    setConfirming(m_confirming);
}

void HistoryGlyphButton::setConfirming(bool confirming)
{
    // Stays false without a confirmation label, so shown() has a widget to return:
    // setConfirming(true) on a bare button leaves the glyph.
    m_confirming = confirming && m_confirmation;
    m_glyph->setVisible(!m_confirming);
    if (m_confirmation)
        m_confirmation->setVisible(m_confirming);
    place();
    updateGeometry();
}

QWidget* HistoryGlyphButton::shown() const
{
    return m_confirming ? m_confirmation : m_glyph;
}

QSize HistoryGlyphButton::sizeHint() const
{
    // The glyph's fixed 14 × 14, not its drawing's natural size.
    const QWidget* label = shown();
    // A drawing that hints 24 × 20 already passes the minimum of 14 × 14 and is then cut to the
    // maximum, 14 × 14.
    return label->sizeHint().expandedTo(label->minimumSize()).boundedTo(label->maximumSize());
}

void HistoryGlyphButton::paintEvent(QPaintEvent*)
{
    // The label draws itself; the button has no chrome.
}

void HistoryGlyphButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    place();
}

void HistoryGlyphButton::place()
{
    QWidget* label = shown();
    const QSize size = sizeHint();
    label->setGeometry(QRect(QPoint(0, (height() - size.height()) / 2), size));
}

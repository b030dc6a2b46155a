/*
 * Ties a text scramble to hovering over a button. A child ScrambleText holds the changing text but
 * does not paint it: enter and leave switch its trigger, its displayChanged signal makes the
 * button repaint, and eventFilter swallows the label's own paint events.
 */
#include "design/TamsoScrambleButton.h"

#include "design/ScrambleText.h"
#include "design/TamsoAccessibility.h"
#include "design/TamsoPalette.h"

#include <QEvent>

// buttonStyleFor runs before the base class is built, so it must depend on its argument alone.
TamsoScrambleButton::TamsoScrambleButton(const QString& title, Style style, const Clock& clock, Scheduler& scheduler,
                                         QRandomGenerator& random, QWidget* parent)
    : TamsoButton(title, buttonStyleFor(style), clock, scheduler, parent)
    , m_label(new ScrambleText(title, false, scheduler, random, this))
{
    // The label covers the whole button; without this it would take the clicks meant for the
    // button.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The button itself carries the title for assistive tools.
    hideFromAssistiveTools(*m_label);
    m_label->installEventFilter(this);
    m_label->setGeometry(rect());
    connect(m_label, &ScrambleText::displayChanged, this, qOverload<>(&QWidget::update));
}

TamsoScrambleButton::~TamsoScrambleButton() = default;

TamsoButtonStyle TamsoScrambleButton::buttonStyleFor(Style style)
{
    switch (style) {
    case Style::Solid:
        return TamsoSolidButtonStyle {.fullWidth = false, .height = 30, .large = false};
    case Style::Outline:
        return TamsoOutlineButtonStyle {.chevron = true, .fullWidth = false, .height = 30, .tint = TamsoPalette::ink()};
    case Style::Quiet:
        // Leaves the switch for the return below, which also gives any value outside the enum a
        // style.
        break;
    }
    return TamsoQuietButtonStyle {.tint = TamsoPalette::alpha56()};
}

void TamsoScrambleButton::setTitle(const QString& title)
{
    // The title is held twice, by the button and by the label, and both must change together or
    // the shown text and the button's own would differ.
    setText(title);
    m_label->setText(title);
    updateGeometry();
}

bool TamsoScrambleButton::isScrambling() const
{
    return m_label->isScrambling();
}

QString TamsoScrambleButton::shownLabel() const
{
    return m_label->display();
}

void TamsoScrambleButton::enterEvent(QEnterEvent* event)
{
    TamsoButton::enterEvent(event);
    m_label->setTrigger(true);
}

void TamsoScrambleButton::leaveEvent(QEvent* event)
{
    TamsoButton::leaveEvent(event);
    m_label->setTrigger(false);
}

void TamsoScrambleButton::resizeEvent(QResizeEvent* event)
{
    TamsoButton::resizeEvent(event);
    // No layout manages the label, so it has to be stretched by hand on each resize.
    m_label->setGeometry(rect());
}

bool TamsoScrambleButton::eventFilter(QObject* watched, QEvent* event)
{
    // The button paints the label's frames itself, with the press scale and
    // the dimming. Asking for a repaint here would loop: repainting the
    // button repaints its child.
    if (watched == m_label && event->type() == QEvent::Paint)
        return true;
    return TamsoButton::eventFilter(watched, event);
}

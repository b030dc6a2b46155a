/*
 * Keeps the unshortened line in m_fullText and derives the shown one from it. A new text, a resize
 * and a font change each lead to elide(), the one place that writes the label's text, tooltip and
 * description. The size hints measure the full line, so cutting it does not shrink the width asked
 * for next.
 */
#include "design/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setWordWrap(false);
    // Ignored lets a layout squeeze the width below the hint, which is when elide() has something
    // to cut.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    // A line break would make a second line: the title is one line.
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // m_fullText starts empty, so an empty text at construction ends here.
    if (line == m_fullText)
        return;
    m_fullText = line;
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(m_fullText) + margins.left() + margins.right(),
            metrics.height() + margins.top() + margins.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        elide();
    }
}

void ElidedLabel::elide()
{
    const QString shown = QFontMetrics(font()).elidedText(m_fullText, Qt::ElideRight, contentsRect().width());
    // Writing an equal text would make QLabel update its geometry for nothing.
    if (shown != text())
        setText(shown);
    // A cut text is one hover away, and whole for assistive tools.
    const QString whole = shown == m_fullText ? QString() : m_fullText;
    if (toolTip() != whole)
        setToolTip(whole);
    if (accessibleDescription() != whole)
        setAccessibleDescription(whole);
}

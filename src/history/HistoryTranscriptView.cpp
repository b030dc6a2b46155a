#include "history/HistoryTranscriptView.h"

#include "design/TamsoPalette.h"
#include "design/TamsoType.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr QChar ellipsis(0x2026);

// Every line of the document apart by the extra spacing; the text is plain.
void applyLineSpacing(QTextDocument& document, qreal spacing)
{
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(spacing, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(format);
}

void fill(QTextDocument& document, const QString& text, const QFont& font, qreal spacing)
{
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    document.setPlainText(text);
    applyLineSpacing(document, spacing);
}

// `line` shortened from its end, by whole characters as the user sees them,
// until it and "…" fit `width`.
QString elided(QString line, const QFontMetricsF& metrics, qreal width)
{
    while (!line.isEmpty() && metrics.horizontalAdvance(line + ellipsis) > width) {
        QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, line);
        boundaries.toEnd();
        line.truncate(boundaries.toPreviousBoundary());
    }
    return line + ellipsis;
}

} // namespace

HistoryTranscriptView::HistoryTranscriptView(QWidget* parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFont(TamsoType::sans(fontSize));
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, TamsoPalette::ink());
    setPalette(colours);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(0);
}

void HistoryTranscriptView::setText(const QString& text)
{
    m_text = text;
    m_laidOutWidth = -1;
    relayout();
}

QSize HistoryTranscriptView::sizeHint() const
{
    return QSize(QTextEdit::sizeHint().width(), height());
}

QSize HistoryTranscriptView::minimumSizeHint() const
{
    return QSize(0, height());
}

void HistoryTranscriptView::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    relayout();
}

void HistoryTranscriptView::contextMenuEvent(QContextMenuEvent* event)
{
    // The card's "Copy" and "Delete" take the right click.
    event->ignore();
}

void HistoryTranscriptView::relayout()
{
    // No frame and no scroll bars: the text is as wide as the widget, also
    // before the viewport has followed a resize.
    const int width = contentsRect().width();
    if (width == m_laidOutWidth)
        return;
    m_laidOutWidth = width;

    const qreal spacing = TamsoType::lineSpacing(fontSize, lineRatio, TamsoType::sansFamily);
    QTextDocument scratch;
    fill(scratch, m_text, font(), spacing);
    scratch.setTextWidth(width);
    // Lays the whole document out, so that every block has its lines.
    scratch.size();

    // The eighth line's place in the text, when there are more lines after it.
    int lines = 0;
    QString shown = m_text;
    for (QTextBlock block = scratch.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int index = 0; layout && index < layout->lineCount(); ++index) {
            if (++lines != maxLines)
                continue;
            const QTextLine line = layout->lineAt(index);
            const qsizetype start = block.position() + line.textStart();
            const bool more = index + 1 < layout->lineCount() || block.next().isValid();
            if (more) {
                QString last = m_text.mid(start, line.textLength());
                while (!last.isEmpty() && last.back().isSpace())
                    last.chop(1);
                shown = m_text.left(start) + elided(last, QFontMetricsF(font()), width);
            }
        }
    }
    if (shown != m_text) {
        fill(scratch, shown, font(), spacing);
        scratch.setTextWidth(width);
        scratch.size();
    }
    m_shownLines = m_text.isEmpty() ? 0 : std::min(lines, int(maxLines));

    if (shown != m_shown) {
        m_shown = shown;
        setPlainText(shown);
        applyLineSpacing(*document(), spacing);
    }
    // The spacing follows every line, the last one too: it is not part of the text's height.
    const qreal height = m_shownLines == 0 ? 0 : scratch.size().height() - spacing;
    setFixedHeight(int(std::ceil(std::max<qreal>(height, 0))));
}

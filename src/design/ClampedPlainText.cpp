#include "design/ClampedPlainText.h"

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

ClampedPlainText::ClampedPlainText(Style style, QWidget* parent)
    : QTextEdit(parent)
    , m_style(std::move(style))
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFont(TamsoType::sans(m_style.size));
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, m_style.colour.isValid() ? m_style.colour : TamsoPalette::ink());
    setPalette(colours);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(0);
}

void ClampedPlainText::setLineLimit(int lineLimit)
{
    m_style.lineLimit = lineLimit;
    m_laidOutWidth = -1;
    relayout();
}

void ClampedPlainText::setText(const QString& text)
{
    m_text = text;
    m_laidOutWidth = -1;
    relayout();
}

QSize ClampedPlainText::sizeHint() const
{
    return QSize(QTextEdit::sizeHint().width(), height());
}

QSize ClampedPlainText::minimumSizeHint() const
{
    return QSize(0, height());
}

void ClampedPlainText::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    relayout();
}

void ClampedPlainText::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_style.passesContextMenu)
        event->ignore();
    else
        QTextEdit::contextMenuEvent(event);
}

void ClampedPlainText::relayout()
{
    // No frame and no scroll bars: the text is as wide as the widget, also
    // before the viewport has followed a resize.
    const int width = contentsRect().width();
    if (width == m_laidOutWidth)
        return;
    m_laidOutWidth = width;

    // The allowed lines never hold more than this, unless they are made of
    // invisible characters: only the beginning of a long text is laid out.
    const int limit = m_style.lineLimit;
    QString head = limit > 0 ? m_text.left(laidOutPerLine * limit) : m_text;
    if (head.size() < m_text.size() && head.back().isHighSurrogate())
        head.chop(1);
    const bool longer = head.size() < m_text.size();

    const qreal spacing = TamsoType::lineSpacing(m_style.size, m_style.lineRatio, TamsoType::sansFamily);
    QTextDocument scratch;
    fill(scratch, head, font(), spacing);
    scratch.setTextWidth(width);
    // Lays the whole document out, so that every block has its lines.
    scratch.size();

    // Where the allowed lines start in the text, and how long they are.
    QList<std::pair<qsizetype, qsizetype>> lines;
    bool beyond = false;
    for (QTextBlock block = scratch.begin(); block.isValid() && !beyond; block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int index = 0; layout && index < layout->lineCount(); ++index) {
            if (limit > 0 && lines.size() == limit) {
                beyond = true;
                break;
            }
            const QTextLine line = layout->lineAt(index);
            lines.append({block.position() + line.textStart(), line.textLength()});
        }
    }
    if (m_text.isEmpty())
        lines.clear();

    QString shown = m_text;
    if ((beyond || longer) && !lines.isEmpty()) {
        const auto [start, length] = lines.back();
        QString last = head.mid(start, length);
        while (!last.isEmpty() && last.back().isSpace())
            last.chop(1);
        shown = head.left(start) + elided(last, QFontMetricsF(font()), width);
    }
    if (shown != head) {
        fill(scratch, shown, font(), spacing);
        scratch.setTextWidth(width);
        scratch.size();
    }
    m_shownLines = int(lines.size());

    if (shown != m_shown) {
        m_shown = shown;
        setPlainText(shown);
        applyLineSpacing(*document(), spacing);
    }
    // The spacing follows every line, the last one too: it is not part of the text's height.
    const qreal height = m_shownLines == 0 ? 0 : scratch.size().height() - spacing;
    setFixedHeight(int(std::ceil(std::max<qreal>(height, 0))));
}

#pragma once

#include <QColor>
#include <QTextEdit>

// Read-only, selectable plain text in the sans face with lines `size × ratio`
// apart, at most `lineLimit` lines high (none: as many as it has). Longer text
// is cut after its last allowed line, which ends in "…". Never markup: what
// shows is the text as it is. Ctrl+C copies a selection.
class ClampedPlainText final : public QTextEdit
{
    Q_OBJECT

public:
    struct Style
    {
        qreal size = 14;
        qreal lineRatio = 1.5;
        // No limit when 0.
        int lineLimit = 0;
        QColor colour;
        // The right click goes to the widget below (a card with its own menu).
        bool passesContextMenu = false;
    };

    // How much of the text is laid out per allowed line to find the lines that show.
    static constexpr qsizetype laidOutPerLine = 500;

    explicit ClampedPlainText(Style style, QWidget* parent = nullptr);

    const Style& style() const { return m_style; }
    // A new limit (0: none) lays the text out again.
    void setLineLimit(int lineLimit);

    // The whole text; what shows may be cut.
    QString text() const { return m_text; }
    void setText(const QString& text);
    // What shows now at the widget's width.
    QString shownText() const { return m_shown; }
    // The number of lines that show now.
    int shownLineCount() const { return m_shownLines; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void relayout();

    Style m_style;
    QString m_text;
    QString m_shown;
    int m_shownLines = 0;
    int m_laidOutWidth = -1;
};

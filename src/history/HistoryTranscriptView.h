#pragma once

#include <QTextEdit>

// A card's transcript: read-only, selectable plain text in sans 14 with lines
// 1.5 × 14 apart, at most `maxLines` lines high. Longer text is cut after its
// eighth line, which ends in "…". Right clicks go to the card's own menu; Ctrl+C
// still copies a selection.
class HistoryTranscriptView final : public QTextEdit
{
    Q_OBJECT

public:
    static constexpr int maxLines = 8;
    static constexpr qreal fontSize = 14;
    static constexpr qreal lineRatio = 1.5;
    // How much of the text is laid out to find the eight lines.
    static constexpr qsizetype laidOutLimit = 4000;

    explicit HistoryTranscriptView(QWidget* parent = nullptr);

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

    QString m_text;
    QString m_shown;
    int m_shownLines = 0;
    int m_laidOutWidth = -1;
};

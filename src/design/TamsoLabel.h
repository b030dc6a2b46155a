#pragma once

#include <QString>
#include <QWidget>

class QTextLayout;

// Multi-line text that wraps to its width, with extra spacing between its
// lines (never above the first or below the last). Painted in the palette's
// WindowText colour with the widget's font.
class TamsoLabel : public QWidget
{
    Q_OBJECT

public:
    explicit TamsoLabel(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    // The extra spacing between lines, in points.
    qreal lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(qreal spacing);
    // Sets the font to the sans face at `size` and the spacing that puts its
    // lines `size × ratio` apart.
    void tamsoLeading(qreal size, qreal ratio);

    // How each line sits across the width: leading by default, or centred.
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    // A label that grows with text from outside (a live transcript) keeps the
    // height its layout gives it and, when its text needs more, shows the
    // newest lines that fit whole, as the recording panel shows the newest
    // words. Its whole text stays its accessible name.
    bool showsTail() const { return m_showsTail; }
    void setShowsTail(bool showsTail);
    // The text of the lines that show now: all of it unless a tail is shown.
    QString shownText() const;

    bool hasHeightForWidth() const override { return !m_showsTail; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Lays the text out in lines of at most `width` (unbounded when negative)
    // and returns the height they take.
    qreal layOut(QTextLayout& layout, qreal width) const;
    void relayout();

    // The index of the first line drawn, at the widget's size.
    int firstShownLine(const QTextLayout& layout) const;

    QString m_text;
    qreal m_lineSpacing = 0;
    bool m_showsTail = false;
    Qt::Alignment m_alignment = Qt::AlignLeading;
};

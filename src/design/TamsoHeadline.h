#pragma once

#include <QWidget>

#include <optional>

class QTextLayout;

// A display headline, wrapping to its width, with an optional footnote number
// raised after its last word and an optional fade of its lower part.
class TamsoHeadline : public QWidget
{
    Q_OBJECT

public:
    // Sizes from this one up are tracked tighter.
    static constexpr qreal trackedFrom = 28;
    static constexpr qreal tightTracking = -0.8;

    TamsoHeadline(const QString& text, qreal size, bool fade = false, std::optional<qint64> footnote = {},
                  QWidget* parent = nullptr);

    QString text() const { return m_text; }
    qreal size() const { return m_size; }
    bool fades() const { return m_fade; }
    std::optional<qint64> footnote() const { return m_footnote; }
    // The text followed by the footnote's number, as one label.
    QString label() const { return m_text + m_footnoteText; }

    // The baseline of the first line, from the top.
    qreal firstBaseline() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout;

    // Lays the label out in lines of at most `width` (unbounded when negative).
    void layOut(Layout& layout, qreal width) const;
    QFont footnoteFont() const;

    const QString m_text;
    const qreal m_size;
    const bool m_fade;
    const std::optional<qint64> m_footnote;
    const QString m_footnoteText;
};

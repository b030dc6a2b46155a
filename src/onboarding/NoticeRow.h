#pragma once

#include <QColor>
#include <QWidget>

class TamsoLabel;

// One notice line of onboarding's pages: a short upright bar in the tint (a
// tick mark when checked), then the text in the tint, wrapping. The text is
// shown as it is, never as markup: it may come from outside (a failure text).
class NoticeRow final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int spacing = 10;
    static constexpr QSize barSize {2, 14};
    static constexpr qreal checkSize = 14;
    static constexpr qreal textSize = 12;

    NoticeRow(const QString& text, const QColor& tint, bool checked, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QColor tint() const { return m_tint; }
    bool isChecked() const { return m_checked; }

    // The bar or the tick, and the text.
    QWidget* mark() const { return m_mark; }
    TamsoLabel* label() const { return m_label; }

private:
    const QColor m_tint;
    const bool m_checked;
    QWidget* m_mark;
    TamsoLabel* m_label;
};

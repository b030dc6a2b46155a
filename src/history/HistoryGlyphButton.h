#pragma once

#include "design/TamsoGlyph.h"

#include <QAbstractButton>

// A borderless button showing a 14 × 14 line glyph in alpha40, as the cards'
// copy and delete buttons are. A confirmation, when given, can show in the
// glyph's place: the copy button's check mark and "Copied".
class HistoryGlyphButton final : public QAbstractButton
{
    Q_OBJECT

public:
    HistoryGlyphButton(TamsoGlyph glyph, const QString& tooltip, QWidget* parent = nullptr);

    // Takes `confirmation` as the label shown while confirming.
    void setConfirmation(QWidget* confirmation);
    bool isConfirming() const { return m_confirming; }
    void setConfirming(bool confirming);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* shown() const;
    void place();

    QWidget* m_glyph;
    QWidget* m_confirmation = nullptr;
    bool m_confirming = false;
};

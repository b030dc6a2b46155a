#pragma once

#include "design/TamsoGlyph.h"

#include <QAbstractButton>

class FlagImageCache;

// A button that looks like a field and opens a picker: a flag or a glyph, the
// current value on one line (cut short when long; always plain text), and an
// up-down chevron at the trailing end, on the surface inside a hairline.
class SettingsFieldButton final : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int fieldHeight = 38;
    static constexpr int inset = 11;
    static constexpr int spacing = 10;

    SettingsFieldButton(FlagImageCache& flags, QWidget* parent = nullptr);

    // The flag of `countryCode`, 20 across.
    void showFlag(const QString& countryCode);
    // `glyph`, 16 by 16 in a faint ink.
    void showGlyph(TamsoGlyph glyph);
    // The flag's country code; empty while a glyph shows.
    const QString& countryCode() const { return m_countryCode; }
    TamsoGlyph glyph() const { return m_glyph; }
    // The label as drawn: cut short with an ellipsis when it does not fit.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF labelRect() const;

    FlagImageCache& m_flags;
    QString m_countryCode;
    TamsoGlyph m_glyph = TamsoGlyph::Globe;
};

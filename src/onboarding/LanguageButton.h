#pragma once

#include <QAbstractButton>

class FlagImageCache;

// The try-out page's language chooser: the language's flag and English name,
// or a globe and "Automatic" for the automatic setting and for a code the
// language table does not hold, then an up-down chevron; on the surface inside
// a hairline. Clicking it is the page's business.
class LanguageButton final : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int buttonHeight = 34;
    static constexpr int inset = 10;
    static constexpr int spacing = 8;
    static constexpr qreal flagSize = 18;
    static constexpr qreal globeSize = 15;
    static constexpr qreal chevronSize = 12;

    explicit LanguageButton(FlagImageCache& flags, QWidget* parent = nullptr);

    // Shows the language of `code`.
    void setLanguageCode(const QString& code);
    // The flag's country code; empty while the globe shows.
    const QString& countryCode() const { return m_countryCode; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal iconWidth() const;

    FlagImageCache& m_flags;
    QString m_countryCode;
};

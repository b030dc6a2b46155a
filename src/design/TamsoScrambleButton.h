#pragma once

#include "design/TamsoButton.h"

class QRandomGenerator;
class ScrambleText;

// A button whose title scrambles once each time the pointer enters it.
class TamsoScrambleButton : public TamsoButton
{
    Q_OBJECT

public:
    enum class Style { Solid, Outline, Quiet };

    TamsoScrambleButton(const QString& title, Style style, const Clock& clock, Scheduler& scheduler,
                        QRandomGenerator& random, QWidget* parent = nullptr);
    ~TamsoScrambleButton() override;

    static TamsoButtonStyle buttonStyleFor(Style style);

    QString title() const { return text(); }
    // A new title shows at once, ending any scramble.
    void setTitle(const QString& title);
    bool isScrambling() const;

protected:
    QString shownLabel() const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A child, so that it stops when the button leaves the screen; its frames
    // are drawn by the button, inside the button's scale and opacity.
    ScrambleText* m_label;
};

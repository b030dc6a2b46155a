#pragma once

#include <QWidget>

#include <optional>

class Clock;
class Scheduler;
class TamsoLabel;
class TamsoSwitch;

// A settings row: a title, an optional wrapping detail under it, and a switch
// at the trailing edge whose bottom sits 6 below the title's baseline.
//
// The value belongs to the caller's model: a click only asks for the other
// value through toggleRequested(), and setOn() shows what the model holds.
// A disabled row dims its switch only; its texts keep their colours.
class TamsoToggleRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal textSpacing = 3;
    static constexpr qreal stackSpacing = 14;
    static constexpr qreal minimumGap = 12;
    // The switch's baseline lies this far above its bottom.
    static constexpr qreal switchBaselineInset = 6;

    TamsoToggleRow(const QString& title, const std::optional<QString>& detail, bool isOn, bool enabled,
                   const Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr);

    bool isOn() const;
    void setOn(bool on);
    // None when the row was made without a detail.
    std::optional<QString> detail() const;
    // A row made with a detail shows the new one at once; one made without
    // keeps having none.
    void setDetail(const QString& detail);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void toggleRequested(bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placement
    {
        QRectF title;
        QRectF detail;
        QRectF toggle;
        qreal height = 0;
    };

    Placement placementFor(qreal width) const;
    void placeChildren();

    TamsoLabel* m_title;
    TamsoLabel* m_detail = nullptr;
    TamsoSwitch* m_switch;
};

#pragma once

#include <QWidget>

// The window a picker opens in: a popup on the paper under a hairline, placed
// below or above the button that opened it and kept inside the screen's
// available area.
// A click outside or Escape closes it and changes nothing; the picker closes
// it itself after a choice. Deleted once closed.
class PickerPopup : public QWidget
{
    Q_OBJECT

public:
    // The side of its button a popup opens on, while there is room there.
    enum class Side {
        Below,
        Above,
    };

    explicit PickerPopup(QWidget* parent = nullptr);

    // Shows it under `anchor` (above it when there is no room below).
    void showBelow(const QWidget& anchor);
    // Shows it on `side` of `anchor` (on the other side when there is no room).
    void showBeside(const QWidget& anchor, Side side);
    // Where showBeside() puts a popup of `size` for an anchor at `anchor`
    // within `available`, all in screen coordinates: on `side` while the
    // popup has room there, else on the other side while it has room there,
    // else on the side with more room, made as high as that room (its list
    // scrolls). Never over its button, never outside the area.
    static QRect placement(const QRect& anchor, const QSize& size, const QRect& available, Side side = Side::Below);

    static constexpr int gap = 4;

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_outline;
};

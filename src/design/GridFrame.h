#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// The card that sections, statistic rows and panels sit in: the surface, a
// hairline border and, with `corners`, a plus centred on each corner.
//
// The pluses reach half outside the card, and a widget cannot paint outside
// itself, so the card lies inside a transparent gutter of `gutter` on each
// side: frameRect() is the card, the content fills it. Containers that line
// cards up with other things allow for the gutter.
class GridFrame : public QWidget
{
    Q_OBJECT

public:
    static constexpr int gutter = 7;

    explicit GridFrame(bool corners, QWidget* content = nullptr, QWidget* parent = nullptr);
    ~GridFrame() override;

    bool corners() const { return m_corners; }

    QWidget* content() const { return m_content; }
    // Takes `content` in, in place of the one before, which is deleted.
    void setContent(QWidget* content);

    // The card, inside the gutter.
    QRect frameRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Overlay;

    void paintOverlay(QPainter& painter) const;

    const bool m_corners;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
    Overlay* m_overlay;
};

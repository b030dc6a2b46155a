/*
 * Paints a card in two layers: the frame fills the surface beneath its content, and a child
 * overlay calls back into paintOverlay() to draw the border and pluses above it. The layout
 * margins and frameRect() use the same gutter, which makes content and card coincide. Because
 * later children stack on top, setContent() raises the overlay after each exchange.
 */
#include "design/GridFrame.h"

#include "design/ControlPainters.h"
#include "design/CornerPlus.h"
#include "design/TamsoAccessibility.h"
#include "design/TamsoPalette.h"

#include <QPainter>
#include <QVBoxLayout>

// The border and the pluses lie over the content, as a frame's overlay does,
// so content that fills its background does not hide them.
class GridFrame::Overlay final : public QWidget
{
public:
    explicit Overlay(GridFrame& frame)
        : QWidget(&frame)
        , m_frame(frame)
    {
        // The overlay covers the whole widget, so without this it would take the clicks meant for
        // the content.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hideFromAssistiveTools(*this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_frame.paintOverlay(painter);
    }

private:
    const GridFrame& m_frame;
};

GridFrame::GridFrame(bool corners, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_corners(corners)
    , m_layout(new QVBoxLayout(this))
    , m_overlay(new Overlay(*this))
{
    m_layout->setContentsMargins(gutter, gutter, gutter, gutter);
    m_layout->setSpacing(0);
    setContent(content);
}

GridFrame::~GridFrame() = default;

void GridFrame::setContent(QWidget* content)
{
    // Passing the current content again must stop here, or the next step would delete the widget
    // being set.
    if (content == m_content)
        return;
    delete m_content;
    m_content = content;
    if (m_content)
        m_layout->addWidget(m_content);
    m_overlay->raise();
}

QRect GridFrame::frameRect() const
{
    // A widget of 100 × 50 has its card at (7, 7), 86 × 36 in size.
    return rect().adjusted(gutter, gutter, -gutter, -gutter);
}

void GridFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(frameRect(), TamsoPalette::surface());
}

void GridFrame::resizeEvent(QResizeEvent* event)
{
    // The overlay is not in the layout, so it is sized by hand.
    m_overlay->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void GridFrame::paintOverlay(QPainter& painter) const
{
    // As a QRectF its right edge is 93 for a card 86 wide at 7, where QRect::right() would give 92
    // and shift the pluses.
    const QRectF card = frameRect();
    paintHairline(painter, card, TamsoPalette::border());
    if (!m_corners)
        return;
    // The one-point bars straddle two pixel rows at 1×: half of each, as drawn.
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF square(CornerPlus::side, CornerPlus::side);
    for (const QPointF corner : {card.topLeft(), card.topRight(), card.bottomLeft(), card.bottomRight()}) {
        QRectF marker(QPointF(0, 0), square);
        marker.moveCenter(corner);
        paintCornerPlus(painter, marker);
    }
}

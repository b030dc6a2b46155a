#include "design/TamsoScrollView.h"

#include "design/TamsoScroller.h"

#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

// Holds the content at the top, exactly as wide as the visible area: content
// that insists on more width is cut at the edge, never scrolled sideways.
class TamsoScrollView::Document final : public QWidget
{
public:
    Document()
        : m_layout(new QVBoxLayout(this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(0);
        m_layout->addStretch();
    }

    QWidget* content() const { return m_content; }

    void setContent(QWidget* content)
    {
        if (content == m_content)
            return;
        delete m_content;
        m_content = content;
        if (m_content)
            m_layout->insertWidget(0, m_content);
    }

    QSize minimumSizeHint() const override { return QSize(0, QWidget::minimumSizeHint().height()); }

private:
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
};

TamsoScrollView::TamsoScrollView(QWidget* content, QWidget* parent)
    : QScrollArea(parent)
    , m_document(new Document)
    , m_scroller(new TamsoScroller)
{
    m_scroller->setParent(this);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setStyle(m_scroller);
    setWidgetResizable(true);
    setWidget(m_document);
    // Transparent all the way down: the window's paper shows through.
    viewport()->setAutoFillBackground(false);
    m_document->setAutoFillBackground(false);
    m_document->setContent(content);
}

TamsoScrollView::~TamsoScrollView() = default;

QWidget* TamsoScrollView::content() const
{
    return m_document->content();
}

void TamsoScrollView::setContent(QWidget* content)
{
    m_document->setContent(content);
}

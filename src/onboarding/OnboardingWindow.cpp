#include "onboarding/OnboardingWindow.h"

#include "design/TamsoGrain.h"
#include "design/TamsoPalette.h"
#include "design/TextColour.h"
#include "onboarding/OnboardingTexts.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

OnboardingWindow::OnboardingWindow(OnboardingView::Dependencies dependencies, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_view(new OnboardingView(std::move(dependencies), 0, this))
{
    setWindowTitle(OnboardingTexts::windowTitle.toString());
    setFixedSize(windowSize);
    setTextColour(*this, TamsoPalette::ink());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_view);
}

OnboardingWindow::~OnboardingWindow() = default;

void OnboardingWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TamsoGrain::paintWindowPaper(painter, rect());
}

void OnboardingWindow::closeEvent(QCloseEvent* event)
{
    // Kept for the next showing; hiding tells the view it has left the screen.
    event->ignore();
    hide();
}

void OnboardingWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Coming back from being minimised or from another desktop is no new appearance.
    if (!event->spontaneous())
        m_view->appeared();
}

void OnboardingWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The window system minimising it or switching desktops leaves it open.
    if (!event->spontaneous())
        m_view->disappeared();
}

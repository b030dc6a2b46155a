/*
 * Frames the settings view in a fixed-size top-level window that outlives being closed. The
 * constructor lays the view edge to edge over the paper that paintEvent draws, closeEvent turns a
 * close into hiding or minimising, and showEvent tells the view when it newly appears.
 */
#include "settings/SettingsWindow.h"

#include "core/SettingsStore.h"
#include "design/TamsoGrain.h"
#include "design/TamsoPalette.h"
#include "design/TextColour.h"
#include "settings/SettingsTexts.h"

#include <QCloseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

// CustomizeWindowHint drops the default title bar buttons, so the hints name each one kept;
// maximise is left out to match the fixed size.
SettingsWindow::SettingsWindow(SettingsView::Dependencies dependencies, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_view(new SettingsView(std::move(dependencies), this))
{
    setWindowTitle(SettingsTexts::windowTitle.toString());
    setFixedSize(SettingsView::windowSize);
    setTextColour(*this, TamsoPalette::ink());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_view);
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TamsoGrain::paintWindowPaper(painter, rect());
}

void SettingsWindow::closeEvent(QCloseEvent* event)
{
    // Kept for the next showing either way.
    event->ignore();
    if (m_view->dependencies().settings.closeMinimizes())
        showMinimized();
    else
        hide();
}

void SettingsWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Coming back from the taskbar is no new appearance.
    if (!event->spontaneous())
        m_view->appeared();
}

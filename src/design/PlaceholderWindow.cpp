/*
 * Sets up a window with one centred line naming it; Qt::Window keeps it a separate window even
 * when it has a parent.
 */
#include "design/PlaceholderWindow.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PlaceholderWindow::PlaceholderWindow(const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(title);
    auto* line = new QLabel(u"The %1 window is not built yet."_s.arg(title), this);
    line->setTextFormat(Qt::PlainText);
    line->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(line);
    resize(420, 160);
}

#pragma once

#include <QWidget>

// A plain window standing in for one that is not built yet, so that what leads
// to it (the tray menu, the first start) can already be used: its title names
// the window, a line says that it is still to come.
class PlaceholderWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit PlaceholderWindow(const QString& title, QWidget* parent = nullptr);
};

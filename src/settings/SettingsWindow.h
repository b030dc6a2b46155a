#pragma once

#include "settings/SettingsView.h"

#include <QWidget>

// The settings window: "Tamso Rorev", 640 × 720 and not resizable, with the
// window manager's title bar (its minimise and close buttons), on the paper
// with its grain. Built once; closing hides it, or minimises it while
// "app.closeMinimizes" is set, so the next showing finds it as it was.
class SettingsWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsWindow(SettingsView::Dependencies dependencies, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    SettingsView& view() const { return *m_view; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    SettingsView* m_view;
};

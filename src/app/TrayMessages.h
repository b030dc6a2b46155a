#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <memory>

class QSystemTrayIcon;
class ScheduledTask;
class Scheduler;

// Short notices for the user, shown as tray messages one after another: a tray
// host shows only the latest, so each one gets its time before the next. Notices
// posted before the tray icon exists wait for it; where the desktop has no tray,
// the text goes to `withoutTray` (standard error) instead. Main thread only.
class TrayMessages final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds displayTime {10000};

    explicit TrayMessages(Scheduler& scheduler, std::FILE* withoutTray = stderr, QObject* parent = nullptr);
    ~TrayMessages() override;

    // The icon the messages come from; null holds them until there is one.
    void setTrayIcon(QSystemTrayIcon* icon);
    void post(const QString& text);

private:
    void showNext();

    Scheduler& m_scheduler;
    std::FILE* m_withoutTray;
    QPointer<QSystemTrayIcon> m_icon;
    QStringList m_waiting;
    // While a message is on screen.
    std::unique_ptr<ScheduledTask> m_showing;
};

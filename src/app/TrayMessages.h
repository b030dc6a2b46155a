#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdio>
#include <memory>

class DesktopNotifications;
class QSystemTrayIcon;
class ScheduledTask;
class Scheduler;
class TrayPresence;

// Short notices for the user, shown as tray messages one after another: a tray
// host shows only the latest, so each one gets its time before the next. Notices
// posted before the tray icon exists wait for it. Where the desktop has no tray,
// they go to its notification service, and where there is none either, to
// `withoutTray` (standard error). Whether there is a tray is told by `tray`, never
// by a question that waits on the tray's host. Main thread only.
class TrayMessages final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds displayTime {10000};

    // `notifications` may be null: then there is no notification service.
    explicit TrayMessages(Scheduler& scheduler, TrayPresence& tray, DesktopNotifications* notifications = nullptr,
                          std::FILE* withoutTray = stderr, QObject* parent = nullptr);
    ~TrayMessages() override;

    // The icon the messages come from; null holds them until there is one.
    void setTrayIcon(QSystemTrayIcon* icon);
    void post(const QString& text);

private:
    void showNext();
    QCoro::Task<> tellWithoutTray(QStringList texts);

    Scheduler& m_scheduler;
    TrayPresence& m_tray;
    DesktopNotifications* m_notifications;
    std::FILE* m_withoutTray;
    QPointer<QSystemTrayIcon> m_icon;
    QStringList m_waiting;
    // While a message is on screen.
    std::unique_ptr<ScheduledTask> m_showing;
};

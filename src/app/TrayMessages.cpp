#include "app/TrayMessages.h"

#include "app/TrayPresence.h"
#include "app/TrayTexts.h"
#include "platform/DesktopNotifications.h"
#include "platform/Scheduler.h"

#include <QSystemTrayIcon>

#include <utility>

TrayMessages::TrayMessages(Scheduler& scheduler, TrayPresence& tray, DesktopNotifications* notifications,
                           std::FILE* withoutTray, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_tray(tray)
    , m_notifications(notifications)
    , m_withoutTray(withoutTray)
{
    // Notices posted before the bus told whether there is a tray wait for its answer.
    connect(&tray, &TrayPresence::changed, this, &TrayMessages::showNext);
}

TrayMessages::~TrayMessages() = default;

void TrayMessages::setTrayIcon(QSystemTrayIcon* icon)
{
    m_icon = icon;
    showNext();
}

void TrayMessages::post(const QString& text)
{
    if (text.isEmpty())
        return;
    m_waiting.append(text);
    showNext();
}

void TrayMessages::showNext()
{
    if (!m_icon || !m_tray.isKnown() || (m_showing && m_showing->isActive()))
        return;
    if (!m_tray.isAvailable()) {
        // Nobody would see a tray message.
        if (!m_waiting.isEmpty())
            tellWithoutTray(std::exchange(m_waiting, {}));
        return;
    }
    if (m_waiting.isEmpty())
        return;
    m_icon->showMessage(TrayTexts::title.toString(), m_waiting.takeFirst(), QSystemTrayIcon::Information,
                        int(displayTime.count()));
    m_showing = m_scheduler.singleShot(displayTime, [this] { showNext(); });
}

QCoro::Task<> TrayMessages::tellWithoutTray(QStringList texts)
{
    QPointer<TrayMessages> self(this);
    // In the order posted: each notice is handed on before the next is asked.
    for (const QString& text : std::as_const(texts)) {
        bool shown = false;
        if (m_notifications)
            shown = co_await m_notifications->notify(TrayTexts::title.toString(), text);
        if (!self)
            co_return;
        if (!shown) {
            // No notification service either: the terminal or the session's log may see it.
            std::fprintf(m_withoutTray, "%s\n", text.toLocal8Bit().constData());
            std::fflush(m_withoutTray);
        }
    }
}

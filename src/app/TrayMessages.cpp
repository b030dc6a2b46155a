#include "app/TrayMessages.h"

#include "app/TrayTexts.h"
#include "platform/Scheduler.h"

#include <QSystemTrayIcon>

TrayMessages::TrayMessages(Scheduler& scheduler, std::FILE* withoutTray, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_withoutTray(withoutTray)
{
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
    if (!m_icon || (m_showing && m_showing->isActive()))
        return;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Nobody would see a tray message: the terminal or the session's log may.
        for (const QString& text : std::as_const(m_waiting))
            std::fprintf(m_withoutTray, "%s\n", text.toLocal8Bit().constData());
        std::fflush(m_withoutTray);
        m_waiting.clear();
        return;
    }
    if (m_waiting.isEmpty())
        return;
    m_icon->showMessage(TrayTexts::title.toString(), m_waiting.takeFirst(), QSystemTrayIcon::Information,
                        int(displayTime.count()));
    m_showing = m_scheduler.singleShot(displayTime, [this] { showNext(); });
}
